#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariant>

#include <optional>

namespace dorvelta::server {

enum class DocumentKind;

// Where a page of a document list starts: after the row with this sort value and rowid.
// The rowid breaks ties in the sort's direction, so the order is total and a walk from
// cursor to cursor meets every row once, whatever is added between two pages.
struct ListCursor {
    QString sort;    // the sort it was made for, as asked ("-created")
    QVariant value;  // the last row's sort value: text, a number, or null
    qint64 rowid = 0;

    QByteArray encode() const; // base64url of a small JSON object
    static std::optional<ListCursor> decode(const QByteArray &text);
};

// What a request asks of a document list: sort, filters and where the page starts, read
// from the query and checked (400 VALIDATION_ERROR naming the parameter when not valid).
struct DocumentQuery {
    enum class Sort { Created, Number, Client, Date, Due, Amount, Balance, Status };

    Sort sort = Sort::Created;
    bool descending = true;
    QString sortName = QStringLiteral("-created"); // as the cursor carries it
    QString search;                                // trimmed and lower-cased; empty for none
    std::optional<qint64> searchPaise;             // the search read as an amount
    QStringList statuses;                          // as the list shows them, checked
    QString clientId;
    std::optional<QDate> from;
    std::optional<QDate> to;
    int limit = 100;
    int offset = 0;
    std::optional<ListCursor> after;

    static DocumentQuery read(const QUrlQuery &query, DocumentKind kind);

    // Anything that narrows the rows (the sort and the page do not).
    bool filtered() const;
    // Every part of the query that shapes the answer, as one text.
    QString key() const;
};

// A query parameter that is not valid: 400 VALIDATION_ERROR with the parameter as the field.
[[noreturn]] void badParameter(const QString &field, const QString &message);

// The search as an amount: "₹48,200.50" or "48200" once the rupee sign, blanks and commas
// are gone, in whole paise; nothing when it is not a plain decimal number of at most two
// decimals.
std::optional<qint64> amountInPaise(const QString &text);

} // namespace dorvelta::server
