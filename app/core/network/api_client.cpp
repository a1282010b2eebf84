#include "core/network/api_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QCryptographicHash>
#include <QDateTime>
#include <QUuid>

namespace {

struct DeleteLater {
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};

bool isJsonContentType(const QByteArray &contentType)
{
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime.endsWith("+json");
}

// Any JSON text, scalars included: QJsonDocument only takes objects and arrays, so wrap it.
std::optional<QJsonValue> decodeJson(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

// The connection failed or broke off: the service could not be reached, or it (or a proxy between)
// cut the connection before the whole answer was there.
bool isConnectionError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// Why an https connection was refused, for the person at the screen. The certificate's own
// problem is named; it is never waved through.
QString secureConnectionProblem(const QList<QSslError> &errors, const QString &fallback)
{
    if (errors.isEmpty())
        return QString::fromLatin1("A secure connection to the server could not be set up (%1).").arg(fallback);
    const QSslError &first = errors.first();
    QString what;
    switch (first.error()) {
    case QSslError::CertificateExpired:
        what = QString::fromLatin1("The server's certificate has expired");
        break;
    case QSslError::CertificateNotYetValid:
        what = QString::fromLatin1("The server's certificate is not valid yet");
        break;
    case QSslError::HostNameMismatch:
        what = QString::fromLatin1("The server's certificate belongs to another address");
        break;
    case QSslError::CertificateRevoked:
        what = QString::fromLatin1("The server's certificate has been revoked");
        break;
    default:
        what = QString::fromLatin1("The server's certificate is not trusted");
        break;
    }
    QString detail = first.errorString();
    if (!detail.isEmpty())
        detail[0] = detail[0].toLower();
    return what + QString::fromLatin1(" (%1). Dorvelta did not connect.").arg(detail);
}

// QUrl decodes "%2E" back to "." and the path is then resolved, so an id of ".." would climb out of
// its collection (DELETE "/clients/.." is DELETE "/"). Such a request is never sent.
bool hasDotSegment(const QUrl &url)
{
    const QStringList segments = url.path(QUrl::FullyEncoded).split('/');
    for (const QString &s : segments) {
        const QString plain = s.toLower().replace(QLatin1String("%2e"), QLatin1String("."));
        if (plain == QLatin1String(".") || plain == QLatin1String(".."))
            return true;
    }
    return false;
}

// What makes two POSTs the same action: path, query and body (or the form's files).
QByteArray fingerprint(const ApiRequest &request)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(request.method);
    hash.addData("\n");
    hash.addData(request.path.toUtf8());
    hash.addData("\n");
    hash.addData(request.query.toString(QUrl::FullyEncoded).toUtf8());
    hash.addData("\n");
    if (request.body)
        hash.addData(*request.body);
    for (const MultipartFile &file : request.files) {
        hash.addData(file.field.toUtf8() + '\n' + file.fileName.toUtf8() + '\n' + file.contentType + '\n');
        hash.addData(file.data);
    }
    return hash.result();
}

// A key not settled within a day belongs to an action nobody is repeating any more; the service
// keeps keys for two.
constexpr qint64 PendingKeyLifetimeMs = 24LL * 3600 * 1000;

QHttpMultiPart *buildMultipart(const QList<MultipartFile> &files)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const MultipartFile &f : files) {
        QHttpPart part;
        QString fileName = f.fileName;
        fileName.replace('"', '_').replace('\r', '_').replace('\n', '_');
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(f.field, fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, f.contentType);
        part.setBody(f.data);
        multipart->append(part);
    }
    return multipart;
}

} // namespace

ApiClient::ApiClient(ApiClientOptions options)
    : _options(std::move(options)), _network(std::make_unique<QNetworkAccessManager>())
{
    // Each reply is owned (and deleted) by the request that made it.
    _network->setAutoDeleteReplies(false);
}

ApiClient::~ApiClient() = default;

std::shared_ptr<ApiClient> ApiClient::create(ApiClientOptions options)
{
    return std::shared_ptr<ApiClient>(new ApiClient(std::move(options)));
}

ApiRequest ApiClient::newRequest(const QByteArray &method, const QString &path) const
{
    ApiRequest r;
    r.method = method;
    r.path = path;
    r.headers = _options.headers;
    return r;
}

QByteArray ApiClient::idempotencyKeyFor(const QByteArray &print)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = _pendingKeys.begin(); it != _pendingKeys.end();) {
        if (now - it->since > PendingKeyLifetimeMs)
            it = _pendingKeys.erase(it);
        else
            ++it;
    }
    auto found = _pendingKeys.find(print);
    if (found != _pendingKeys.end())
        return found->key;
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

void ApiClient::settleIdempotencyKey(const QByteArray &print, const QByteArray &key, bool outcomeKnown)
{
    if (outcomeKnown)
        _pendingKeys.remove(print);
    else if (!_pendingKeys.contains(print))
        _pendingKeys.insert(print, {key, QDateTime::currentMSecsSinceEpoch()});
}

QCoro::Task<ApiResponse> ApiClient::fetch(ApiRequest request)
{
    // Pending requests keep the client (and its network manager) alive until they end.
    auto self = shared_from_this();
    const std::vector<Interceptor> chain = _interceptors;

    // A repeat through the chain (after a refresh) comes with its key already.
    const bool keyed = request.method == "POST" && !request.header("Idempotency-Key");
    QByteArray print;
    QByteArray key;
    if (keyed) {
        print = fingerprint(request);
        key = idempotencyKeyFor(print);
        setHeaderValue(request.headers, "Idempotency-Key", key);
    }

    std::optional<ApiError> failure;
    try {
        for (const Interceptor &i : chain)
            if (i.onRequest)
                co_await i.onRequest(request);
        ApiResponse response = co_await transfer(request);
        if (keyed)
            settleIdempotencyKey(print, key, true);
        co_return response;
    } catch (const ApiError &e) {
        failure = e;
    } catch (const std::exception &e) {
        failure = ApiError(ApiError::Kind::unknown, request, std::nullopt, QString::fromUtf8(e.what()));
    }

    for (const Interceptor &i : chain) {
        if (!i.onError)
            continue;
        std::optional<ApiResponse> resolved;
        try {
            resolved = co_await i.onError(*failure);
        } catch (const ApiError &e) {
            failure = e;
        } catch (const std::exception &e) {
            // An interceptor that breaks (a credential store that fails) is a failure like any other.
            failure = ApiError(ApiError::Kind::unknown, request, std::nullopt, QString::fromUtf8(e.what()));
        }
        if (resolved) {
            if (keyed)
                settleIdempotencyKey(print, key, true);
            co_return *resolved;
        }
    }
    // Without an answer, or with the service's own failure, the work may or may not have been
    // done: the next sending of this request is the same action.
    if (keyed)
        settleIdempotencyKey(print, key, failure->response && failure->response->statusCode < 500);
    throw *failure;
}

QCoro::Task<ApiResponse> ApiClient::transfer(const ApiRequest &request)
{
    QString base = _options.baseUrl;
    if (base.endsWith('/') && request.path.startsWith('/'))
        base.chop(1);
    QUrl url(base + request.path);
    if (!url.isValid() || hasDotSegment(url))
        throw ApiError(ApiError::Kind::unknown, request, std::nullopt, QString::fromLatin1("Invalid address"));
    if (!request.query.isEmpty()) {
        // Every key and value fully encoded: QUrlQuery would leave "+" as it is, which servers read
        // as a blank ("C++" would arrive as "C  ").
        QByteArray query;
        for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded)) {
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }

    QNetworkRequest nr(url);
    nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nr.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    nr.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    HttpHeaders headers = request.headers;
    if (request.isMultipart())
        removeHeader(headers, "Content-Type"); // the multipart type with its boundary replaces it
    else if (request.body && !headerValue(headers, "Content-Type"))
        setHeaderValue(headers, "Content-Type", "application/json");
    for (const auto &[name, value] : headers)
        nr.setRawHeader(name, value);

    QNetworkReply *sent = nullptr;
    if (request.isMultipart()) {
        QHttpMultiPart *multipart = buildMultipart(request.files);
        sent = _network->sendCustomRequest(nr, request.method, multipart);
        multipart->setParent(sent);
    } else if (request.body) {
        sent = _network->sendCustomRequest(nr, request.method, *request.body);
    } else {
        // Without a body at all (not even an empty one), so that requestSent is emitted and stops
        // the connect timer below.
        sent = _network->sendCustomRequest(nr, request.method);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(sent);
    // Kept to explain a refused certificate; nothing here ignores them.
    auto sslErrors = std::make_shared<QList<QSslError>>();
    QObject::connect(sent, &QNetworkReply::sslErrors, sent,
                     [sslErrors](const QList<QSslError> &errors) { *sslErrors = errors; });

    // The connect time-out: abort unless the connection stands in time. Once the request has gone
    // out (or anything came back) the timer stops, and the answer is waited for without limit. A
    // request sent over a connection that is already open never starts the timer.
    auto timedOut = std::make_shared<bool>(false);
    std::unique_ptr<QTimer, DeleteLater> timer;
    if (_options.connectTimeout.count() > 0) {
        timer.reset(new QTimer);
        timer->setSingleShot(true);
        QTimer *t = timer.get();
        QPointer<QNetworkReply> guard = sent;
        QObject::connect(t, &QTimer::timeout, sent, [timedOut, guard]() {
            // Queued: the reply finishing resumes this coroutine, which must not free the timer
            // while it is still emitting.
            QMetaObject::invokeMethod(
                guard,
                [timedOut, guard]() {
                    if (guard && !guard->isFinished()) {
                        *timedOut = true;
                        guard->abort();
                    }
                },
                Qt::QueuedConnection);
        });
        auto stop = [t]() { t->stop(); };
        QObject::connect(sent, &QNetworkReply::requestSent, t, stop);
        QObject::connect(sent, &QNetworkReply::metaDataChanged, t, stop);
        QObject::connect(sent, &QNetworkReply::readyRead, t, stop);
        QObject::connect(sent, &QNetworkReply::encrypted, t, stop);
        QObject::connect(sent, &QNetworkReply::uploadProgress, t, [t](qint64 done, qint64) {
            if (done > 0)
                t->stop();
        });
        // Counted from the moment a socket starts connecting for this request, not from now: a
        // request may wait in the per-host queue behind slow ones for as long as they take.
        const auto limit = _options.connectTimeout;
        QObject::connect(sent, &QNetworkReply::socketStartedConnecting, t, [t, limit]() { t->start(limit); });
    }

    co_await reply.get();
    if (timer)
        timer->stop();

    if (*timedOut)
        throw ApiError(ApiError::Kind::connectTimeout, request, std::nullopt,
                       QString::fromLatin1("The connection was not established in time"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer whose head arrived and whose body was cut off is no answer.
    if (status.isValid() && isConnectionError(reply->error()))
        throw ApiError(ApiError::Kind::connectionError, request, std::nullopt, reply->errorString());
    if (!status.isValid()) {
        const auto e = reply->error();
        if (e == QNetworkReply::SslHandshakeFailedError)
            throw ApiError(ApiError::Kind::insecureConnection, request, std::nullopt,
                           secureConnectionProblem(*sslErrors, reply->errorString()));
        const auto kind = isConnectionError(e)                         ? ApiError::Kind::connectionError
                          : e == QNetworkReply::OperationCanceledError ? ApiError::Kind::cancelled
                                                                       : ApiError::Kind::unknown;
        throw ApiError(kind, request, std::nullopt, reply->errorString());
    }

    ApiResponse response;
    response.statusCode = status.toInt();
    response.rawBody = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    const QByteArray contentType = reply->rawHeader("Content-Type");
    bool decoded = true;
    if (isJsonContentType(contentType)) {
        if (auto v = decodeJson(response.rawBody)) {
            response.data = *v;
            response.isJson = true;
        } else {
            decoded = false;
            response.data = QString::fromUtf8(response.rawBody);
        }
    } else {
        response.data = QString::fromUtf8(response.rawBody);
    }

    if (response.statusCode < 200 || response.statusCode > 299)
        throw ApiError(ApiError::Kind::badResponse, request, response,
                       QString::fromLatin1("The service answered with status %1").arg(response.statusCode));
    if (!decoded)
        throw ApiError(ApiError::Kind::unknown, request, response, QString::fromLatin1("The answer is not valid JSON"));
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::get(const QString &path, const QUrlQuery &query)
{
    ApiRequest r = newRequest("GET", path);
    r.query = query;
    return fetch(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::post(const QString &path, const QJsonValue &body)
{
    ApiRequest r = newRequest("POST", path);
    r.setJson(body);
    return fetch(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::put(const QString &path, const QJsonValue &body)
{
    ApiRequest r = newRequest("PUT", path);
    r.setJson(body);
    return fetch(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::patch(const QString &path, const QJsonValue &body)
{
    ApiRequest r = newRequest("PATCH", path);
    r.setJson(body);
    return fetch(std::move(r));
}

QCoro::Task<ApiResponse> ApiClient::remove(const QString &path)
{
    return fetch(newRequest("DELETE", path));
}

QCoro::Task<ApiResponse> ApiClient::postMultipart(const QString &path, QList<MultipartFile> files)
{
    ApiRequest r = newRequest("POST", path);
    r.files = std::move(files);
    return fetch(std::move(r));
}
