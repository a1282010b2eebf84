#pragma once

#include "core/network/rest_resource.h"

#include <QString>

#include <functional>

// A list the business keeps on the service and switches records off in rather than deleting them
// (the rate card, the named tax rates): `collection` lists and creates, `itemPath(id)` updates and
// deactivates. Failures arrive as AppException; a malformed answer fails with JsonTypeError.
template <class T>
class CatalogueRepository {
public:
    CatalogueRepository(std::shared_ptr<ApiClient> client, QString collection, std::function<QString(const QString &)> itemPath)
        : _rest(std::move(client)), _collection(std::move(collection)), _itemPath(std::move(itemPath))
    {
    }

    // The first page of 100, active or not.
    QCoro::Task<Paginated<T>> list() { return _rest.list(_collection); }
    QCoro::Task<T> create(T record) { return _rest.send("POST", _collection, record.toJsonText()); }
    QCoro::Task<T> update(QString id, T record) { return _rest.send("PUT", _itemPath(id), record.toJsonText()); }
    // The service keeps deactivated records; whether it lists them again is its choice.
    QCoro::Task<> deactivate(QString id) { return _rest.remove(_itemPath(id)); }

private:
    RestResource<T> _rest;
    QString _collection;
    std::function<QString(const QString &)> _itemPath;
};
