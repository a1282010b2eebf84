#pragma once

#include "core/network/api_request.h"
#include "features/documents/domain/line_item.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <QCoro/QCoroTask>

#include <memory>

#include <optional>

class ApiClient;

// The request bodies of the document operations, written with their keys in a fixed order.
namespace documentbodies {

// "client_id"; `dateKey` ("valid_until" or "due_date") only with a date; "notes" only when not
// empty, exactly as typed; "items".
QByteArray document(const QString &clientId, const char *dateKey, const std::optional<QDate> &date,
                    const QString &notes, const QList<LineItem> &items);
// "amount", "paid_at", and "note" only when present and not empty.
QByteArray payment(const Number &amount, const QDate &paidAt, const std::optional<QString> &note);
QByteArray status(const QString &status);

// Sends one of these bodies as it is written (the client's own JSON writer would sort the keys),
// inside `guarded`.
QCoro::Task<ApiResponse> sendGuarded(std::shared_ptr<ApiClient> client, QByteArray method, QString path,
                                     QByteArray body);
// "limit" = 100: every list is read as its first page.
QUrlQuery firstPage();

} // namespace documentbodies
