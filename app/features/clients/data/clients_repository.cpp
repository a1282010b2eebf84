/*
 * Turns the service's client endpoints into typed results: each method builds a path or query,
 * sends the request through the ApiClient (reads and deletes through guarded, writes through
 * rest::sendGuarded), awaits the answer and parses its data into a Client, a page of clients or
 * ClientDocuments. The repository holds nothing but the client pointer, so its calls do not depend
 * on each other and need no order. clientsRepositoryProvider builds a repository from the
 * ApiClient that the container gives.
 */
#include "features/clients/data/clients_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "core/network/rest_resource.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace {

// "search" before "limit"; an empty search is the same as none.
QUrlQuery listQuery(const std::optional<QString> &search)
{
    QUrlQuery query;
    // The search goes out untrimmed, so "  " is sent as is. Example: "acme" gives
    // search=acme&limit=100; nullopt or "" gives only limit=100.
    if (search && !search->isEmpty())
        query.addQueryItem(QStringLiteral("search"), *search);
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
    return query;
}

QJsonArray requireList(const QJsonObject &body, const char *key)
{
    const QJsonValue v = body.value(QLatin1String(key));
    // A missing key reads as undefined, and null is not an array, so both fail here as well as a
    // wrong type.
    if (!v.isArray())
        throw JsonTypeError(std::string("\"") + key + "\" is missing or not a list");
    return v.toArray();
}

ClientDocuments documentsFromJson(const QJsonValue &json)
{
    const QJsonObject body = json::requireObject(json, "client documents");
    ClientDocuments out;
    // Any element that fails to parse throws out of the loop, so one bad invoice or quotation
    // fails the whole answer.
    for (const QJsonValue &v : requireList(body, "invoices"))
        out.invoices.append(Invoice::fromJson(v));
    for (const QJsonValue &v : requireList(body, "quotations"))
        out.quotations.append(Quotation::fromJson(v));
    return out;
}

} // namespace

ClientsRepository::ClientsRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

// Each operation keeps its own reference to the client, so a repository replaced meanwhile does not
// matter, and holds each awaited task in a variable: GCC 12 may destroy the temporaries of a
// co_await expression twice.

QCoro::Task<Paginated<Client>> ClientsRepository::list(std::optional<QString> search)
{
    auto client = _client;
    const QUrlQuery query = listQuery(search);
    auto request = guarded(client->get(ApiEndpoints::clients, query));
    const ApiResponse r = co_await std::move(request);
    // Each item of the page is read with Client::fromJson.
    co_return Paginated<Client>::fromJson(r.data, &Client::fromJson);
}

QCoro::Task<Client> ClientsRepository::get(QString id)
{
    auto client = _client;
    const QString path = ApiEndpoints::client(id);
    auto request = guarded(client->get(path));
    const ApiResponse r = co_await std::move(request);
    co_return Client::fromJson(r.data);
}

QCoro::Task<Client> ClientsRepository::create(Client newClient)
{
    // Written with the record's own key order (the client's JSON writer would sort the keys).
    auto request = rest::sendGuarded(_client, "POST", ApiEndpoints::clients, newClient.toJsonText());
    const ApiResponse r = co_await std::move(request);
    co_return Client::fromJson(r.data);
}

QCoro::Task<Client> ClientsRepository::update(Client changed)
{
    auto request = rest::sendGuarded(_client, "PUT", ApiEndpoints::client(changed.id), changed.toJsonText());
    const ApiResponse r = co_await std::move(request);
    co_return Client::fromJson(r.data);
}

QCoro::Task<> ClientsRepository::remove(QString id)
{
    auto client = _client;
    const QString path = ApiEndpoints::client(id);
    auto request = guarded(client->remove(path));
    // The answer's body is not read; only a failure, thrown by the awaited request, reaches the
    // caller.
    co_await std::move(request);
}

QCoro::Task<ClientDocuments> ClientsRepository::documents(QString id)
{
    auto client = _client;
    const QString path = ApiEndpoints::clientDocuments(id);
    auto request = guarded(client->get(path));
    const ApiResponse r = co_await std::move(request);
    co_return documentsFromJson(r.data);
}

const state::Provider<std::shared_ptr<ClientsRepository>> clientsRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<ClientsRepository>(ref.watch(apiClientProvider)); }};
