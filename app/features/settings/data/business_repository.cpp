/*
 * Sends the business profile and its logo to the API through the shared ApiClient. update PUTs the
 * profile's JSON text and parses the business that comes back. uploadLogo reads a file, posts it
 * as one multipart part and returns the logo URL from the response. The provider builds the
 * repository from the watched API client.
 */
#include "features/settings/data/business_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "core/network/json_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

BusinessRepository::BusinessRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

QCoro::Task<Business> BusinessRepository::update(Business business)
{
    // A local copy of the shared pointer keeps the client alive across the await.
    auto client = _client;
    ApiRequest request = client->newRequest("PUT", ApiEndpoints::business);
    request.body = business.toJsonText(); // keeps the profile's key order
    const ApiResponse r = co_await guarded(client->fetch(std::move(request)));
    co_return Business::fromJson(r.data);
}

QByteArray BusinessRepository::contentTypeFor(const QString &fileName)
{
    // By name only, as the extension says; the file's bytes are not sniffed.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(fileName);
    // The first match wins; a name with no match gives application/octet-stream.
    if (types.isEmpty())
        return "application/octet-stream";
    return types.first().name().toUtf8();
}

QCoro::Task<QString> BusinessRepository::uploadLogo(QString filePath)
{
    auto client = _client;
    QFile file(filePath);
    // An unreadable file fails before any request is sent.
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QString::fromLatin1("Could not read the image file."));
    const QString fileName = QFileInfo(filePath).fileName();
    QList<MultipartFile> parts;
    parts.append(MultipartFile());
    parts.last().field = QString::fromLatin1("file");
    parts.last().fileName = fileName;
    parts.last().contentType = contentTypeFor(fileName);
    // The whole file is read into memory as the part's data.
    parts.last().data = file.readAll();
    file.close();
    const ApiResponse r = co_await guarded(client->postMultipart(ApiEndpoints::businessLogo, std::move(parts)));
    // The URL must be a string at logo_url inside an object at answer.
    co_return json::requireString(json::requireObject(r.data, "answer"), "logo_url");
}

const state::Provider<std::shared_ptr<BusinessRepository>> businessRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<BusinessRepository>(ref.watch(apiClientProvider)); }};
