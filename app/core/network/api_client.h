#pragma once

#include "core/network/api_request.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <vector>

class QNetworkAccessManager;

struct ApiClientOptions {
    QString baseUrl;
    // Only the connection is timed: once it stands, a slow answer is waited for without limit.
    std::chrono::milliseconds connectTimeout{15000};
    HttpHeaders headers; // put on every request
};

// The HTTP client of the REST service: QNetworkAccessManager with a base URL, default headers, a
// connect time-out and an ordered interceptor chain. Requests that fail throw ApiError; repositories
// wrap each call in `guarded`, which turns that into AppException.
//
// Every POST carries an Idempotency-Key, so that the service does it once however often it
// arrives: Qt's network layer sends a request again by itself when its connection drops before
// the answer, a request is repeated after a token refresh, and the user presses "Try again" when
// no answer came. The key is the same for all of these: a POST whose outcome is unknown (no
// answer, or the service failed) keeps its key, and the next POST of the same request (path and
// body) takes it up again. Once an answer says what happened, the next such POST is a new action
// with a new key.
class ApiClient : public std::enable_shared_from_this<ApiClient> {
public:
    static std::shared_ptr<ApiClient> create(ApiClientOptions options);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    const ApiClientOptions &options() const { return _options; }
    void addInterceptor(Interceptor interceptor) { _interceptors.push_back(std::move(interceptor)); }

    // A request with the default headers, ready to be given a body and sent.
    ApiRequest newRequest(const QByteArray &method, const QString &path) const;

    // Sends through the whole chain: every onRequest in order, the transfer, and on failure every
    // onError in order until one resolves it. Used again to repeat a request after a refresh.
    QCoro::Task<ApiResponse> fetch(ApiRequest request);

    QCoro::Task<ApiResponse> get(const QString &path, const QUrlQuery &query = {});
    QCoro::Task<ApiResponse> post(const QString &path, const QJsonValue &body = QJsonValue::Undefined);
    QCoro::Task<ApiResponse> put(const QString &path, const QJsonValue &body = QJsonValue::Undefined);
    QCoro::Task<ApiResponse> patch(const QString &path, const QJsonValue &body = QJsonValue::Undefined);
    QCoro::Task<ApiResponse> remove(const QString &path);
    QCoro::Task<ApiResponse> postMultipart(const QString &path, QList<MultipartFile> files);

private:
    explicit ApiClient(ApiClientOptions options);
    QCoro::Task<ApiResponse> transfer(const ApiRequest &request);
    // The key for a POST with this fingerprint: the one kept while its last sending had no known
    // outcome, else a new one. Settling keeps it for the next sending, or lets it go.
    QByteArray idempotencyKeyFor(const QByteArray &print);
    void settleIdempotencyKey(const QByteArray &print, const QByteArray &key, bool outcomeKnown);

    struct PendingKey {
        QByteArray key;
        qint64 since = 0; // ms since the epoch
    };
    QHash<QByteArray, PendingKey> _pendingKeys; // by the request's fingerprint

    ApiClientOptions _options;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::vector<Interceptor> _interceptors;
};

// The client's settings; the build's base URL and a 15-second connect time-out unless a test puts
// its own in place (set it before the client is first read).
extern const state::StateProvider<ApiClientOptions> apiClientOptionsProvider;
// The one client, with AuthInterceptor and then ErrorInterceptor.
extern const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider;
