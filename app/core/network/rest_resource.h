#pragma once

#include "core/network/api_client.h"
#include "core/network/guarded.h"
#include "core/network/paginated.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>
#include <QCoro/QCoroTask>

#include <memory>

namespace rest {

// "limit" = 100: every list is read as its first page.
QUrlQuery firstPage();

// One page at `path` with `query`, each row kept as the object the service sent (a row that is not
// an object fails with JsonTypeError), for lists that show and export what the rows carry.
QCoro::Task<Paginated<QJsonObject>> objectPage(std::shared_ptr<ApiClient> client, QString path, QUrlQuery query);

// Sends a JSON body as it is written (the client's own JSON writer would sort the keys), inside
// `guarded`.
QCoro::Task<ApiResponse> sendGuarded(std::shared_ptr<ApiClient> client, QByteArray method, QString path,
                                     QByteArray body);

} // namespace rest

// The operations a repository runs against one kind of record `T` (anything with a static
// `fromJson`): each one is a request inside `guarded` and the answer read as a record. Failures
// arrive as AppException; an answer that is not a well-formed record fails with JsonTypeError.
//
// Every operation keeps its own reference to the client, so a repository replaced or gone meanwhile
// does not matter, and holds each awaited task in a variable: GCC 12 may destroy the temporaries of
// a co_await expression twice.
template <class T>
class RestResource {
public:
    explicit RestResource(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

    // The first page of 100 at `path`.
    QCoro::Task<Paginated<T>> list(QString path) const { return listPage(_client, std::move(path), rest::firstPage()); }
    // One page at `path` as `query` asks for it.
    QCoro::Task<Paginated<T>> page(QString path, QUrlQuery query) const
    {
        return listPage(_client, std::move(path), std::move(query));
    }
    template <class R = T>
    QCoro::Task<R> get(QString path) const
    {
        return read<R>(_client, "GET", std::move(path));
    }
    // A POST without a body ("send", "convert").
    template <class R = T>
    QCoro::Task<R> post(QString path) const
    {
        return read<R>(_client, "POST", std::move(path));
    }
    // `body` goes out exactly as written.
    template <class R = T>
    QCoro::Task<R> send(QByteArray method, QString path, QByteArray body) const
    {
        return sendRead<R>(_client, std::move(method), std::move(path), std::move(body));
    }
    QCoro::Task<> remove(QString path) const { return removeAt(_client, std::move(path)); }

private:
    static QCoro::Task<Paginated<T>> listPage(std::shared_ptr<ApiClient> client, QString path, QUrlQuery query)
    {
        auto request = guarded(client->get(path, query));
        const ApiResponse r = co_await std::move(request);
        co_return Paginated<T>::fromJson(r.data, &T::fromJson);
    }

    template <class R>
    static QCoro::Task<R> read(std::shared_ptr<ApiClient> client, QByteArray method, QString path)
    {
        auto request = guarded(method == "GET" ? client->get(path) : client->post(path));
        const ApiResponse r = co_await std::move(request);
        co_return R::fromJson(r.data);
    }

    template <class R>
    static QCoro::Task<R> sendRead(std::shared_ptr<ApiClient> client, QByteArray method, QString path,
                                   QByteArray body)
    {
        auto request = rest::sendGuarded(std::move(client), std::move(method), std::move(path), std::move(body));
        const ApiResponse r = co_await std::move(request);
        co_return R::fromJson(r.data);
    }

    static QCoro::Task<> removeAt(std::shared_ptr<ApiClient> client, QString path)
    {
        auto request = guarded(client->remove(path));
        co_await std::move(request);
    }

    std::shared_ptr<ApiClient> _client;
};
