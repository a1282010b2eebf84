/*
 * Reads a document list's URL query into a checked DocumentQuery: page size and offset, a sort
 * name with an optional leading "-", a lower-cased search that is also tried as an amount,
 * statuses that are valid for the kind, a client, a date range and a page cursor. A bad parameter
 * throws an ApiError at once, so only the first one found is reported. ListCursor carries the sort
 * name, the last row's sort value and its rowid as base64url JSON, and decode refuses anything
 * else. key() joins every part that shapes the answer into one text.
 */
#include "domain/document_query.h"

#include "domain/document_store.h"
#include "http/api_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dorvelta::server {

namespace {

// Both the default page size and the largest one a request may ask for.
constexpr int MaxPage = 100;

// One accepted "sort" word, the sort it selects, and whether only invoice lists accept it.
struct SortName {
    const char *name;
    DocumentQuery::Sort sort;
    bool invoicesOnly;
};

// "balance" is marked for invoices only, so a quotation list that asks for it gets the same 400 as
// an unknown word.
constexpr SortName SortNames[] = {
    {"created", DocumentQuery::Sort::Created, false}, {"number", DocumentQuery::Sort::Number, false},
    {"client", DocumentQuery::Sort::Client, false},   {"date", DocumentQuery::Sort::Date, false},
    {"due", DocumentQuery::Sort::Due, false},         {"amount", DocumentQuery::Sort::Amount, false},
    {"balance", DocumentQuery::Sort::Balance, true},  {"status", DocumentQuery::Sort::Status, false},
};

// The only words a "status" filter may hold for each kind; read() refuses any other with a message
// listing these.
QStringList statusWords(DocumentKind kind)
{
    if (kind == DocumentKind::Invoice)
        return {QStringLiteral("draft"), QStringLiteral("unpaid"), QStringLiteral("partial"), QStringLiteral("paid"),
                QStringLiteral("overdue")};
    return {QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("accepted"), QStringLiteral("rejected"),
            QStringLiteral("expired"), QStringLiteral("converted")};
}

// Fully decoded and then trimmed, so "%20draft%20" reads as "draft"; an absent key gives empty
// text.
QString value(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
}

// An absent key gives the fallback. A present one must parse as an int of at least min, and is
// then clamped to max: limit=500 gives 100, while limit=0, limit=abc and an empty limit= all
// throw.
int pageNumber(const QUrlQuery &query, const QString &key, int fallback, int min, int max)
{
    if (!query.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const int number = value(query, key).toInt(&ok);
    // As every list has always answered it (422), unlike the newer parameters below.
    if (!ok || number < min)
        throw ApiError::validation(key, QStringLiteral("%1 must be a whole number of at least %2.").arg(key).arg(min));
    return std::min(number, max);
}

// The pattern pins the exact YYYY-MM-DD shape, and isValid refuses a well-shaped day that is not
// in the calendar, such as month 13. A key that is present but empty fails both checks.
std::optional<QDate> dayParameter(const QUrlQuery &query, const QString &key)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!query.hasQueryItem(key))
        return std::nullopt;
    const QString text = value(query, key);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!shape.match(text).hasMatch() || !day.isValid())
        badParameter(key, QStringLiteral("%1 must be a date written as YYYY-MM-DD.").arg(key));
    return day;
}

} // namespace

// A single field error with the same message as the whole error, so the client can show it beside
// that parameter.
void badParameter(const QString &field, const QString &message)
{
    throw ApiError{400, QStringLiteral("VALIDATION_ERROR"), message, {{field, message}}};
}

// After the rupee sign, commas and spaces are removed, the text must be 1 to 13 digits, optionally
// followed by a dot and up to two digits. For example "48,200.5" becomes "48200.5"; its cents are
// "5" padded to "50", giving 4820000 + 50 = 4820050. "12." gives 1200, while "-5" and "1.234" give
// nothing. Thirteen digits times 100 stays well inside qint64.
std::optional<qint64> amountInPaise(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^([0-9]{1,13})(?:\\.([0-9]{0,2}))?$"));
    QString plain = text;
    plain.remove(QChar(0x20B9)).remove(u',').remove(u' ');
    const QRegularExpressionMatch match = number.match(plain);
    if (!match.hasMatch())
        return std::nullopt;
    const QString cents = (match.captured(2) + QStringLiteral("00")).left(2);
    return match.captured(1).toLongLong() * 100 + cents.toLongLong();
}

// Base64url without padding, so the cursor can travel in a query parameter without escaping.
QByteArray ListCursor::encode() const
{
    QJsonObject json;
    json.insert(QStringLiteral("s"), sort);
    // A missing value reads back as null whatever type the driver gave it.
    json.insert(QStringLiteral("v"), value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value));
    json.insert(QStringLiteral("r"), rowid);
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding
                                                                        | QByteArray::OmitTrailingEquals);
}

// Gives nothing for bad base64, text that is not JSON, a non-object, or keys of the wrong type. A
// number comes back as a double, which is the type read() demands of an amount or balance cursor.
std::optional<ListCursor> ListCursor::decode(const QByteArray &text)
{
    const auto bytes = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding
                                                                | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    const QJsonValue sort = json.value(QStringLiteral("s"));
    const QJsonValue value = json.value(QStringLiteral("v"));
    const QJsonValue rowid = json.value(QStringLiteral("r"));
    // JSON numbers are doubles, so the rowid must also have no fractional part.
    if (!sort.isString() || !rowid.isDouble() || rowid.toDouble() != std::floor(rowid.toDouble()))
        return std::nullopt;
    if (!value.isString() && !value.isDouble() && !value.isNull())
        return std::nullopt;
    ListCursor cursor;
    cursor.sort = sort.toString();
    cursor.value = value.isString() ? QVariant(value.toString()) : value.isDouble() ? QVariant(value.toDouble()) : QVariant();
    cursor.rowid = qint64(rowid.toDouble());
    return cursor;
}

// Parameters are checked in this order; the first invalid one throws.
DocumentQuery DocumentQuery::read(const QUrlQuery &query, DocumentKind kind)
{
    DocumentQuery out;
    out.limit = pageNumber(query, QStringLiteral("limit"), MaxPage, 1, MaxPage);
    out.offset = pageNumber(query, QStringLiteral("offset"), 0, 0, 1000000);

    // "-amount" means descending by amount. sortName keeps the word exactly as asked, dash
    // included, because a cursor must name the same text. Without "sort", the defaults stay:
    // descending by creation.
    if (query.hasQueryItem(QStringLiteral("sort"))) {
        const QString asked = value(query, QStringLiteral("sort"));
        const bool descending = asked.startsWith(u'-');
        const QString name = descending ? asked.mid(1) : asked;
        const auto found = std::find_if(std::begin(SortNames), std::end(SortNames), [&](const SortName &known) {
            return name == QLatin1String(known.name) && (!known.invoicesOnly || kind == DocumentKind::Invoice);
        });
        if (found == std::end(SortNames))
            badParameter(QStringLiteral("sort"), QStringLiteral("This list cannot be sorted by \"%1\".").arg(asked));
        out.sort = found->sort;
        out.descending = descending;
        out.sortName = asked;
    }

    out.search = value(query, QStringLiteral("q")).toLower();
    if (!out.search.isEmpty())
        out.searchPaise = amountInPaise(out.search);

    // Duplicates are dropped and the list is sorted, so "paid,draft,paid" and "draft,paid" give
    // the same statuses and the same key().
    const QStringList allowed = statusWords(kind);
    for (const QString &part : value(query, QStringLiteral("status")).split(u',', Qt::SkipEmptyParts)) {
        const QString status = part.trimmed();
        if (!allowed.contains(status))
            badParameter(QStringLiteral("status"),
                         QStringLiteral("Status must be one of %1.").arg(allowed.join(QStringLiteral(", "))));
        if (!out.statuses.contains(status))
            out.statuses.append(status);
    }
    out.statuses.sort();

    out.clientId = value(query, QStringLiteral("client_id"));
    out.from = dayParameter(query, QStringLiteral("from"));
    out.to = dayParameter(query, QStringLiteral("to"));

    // A cursor made for another sort is refused; for example, one made under "-created" is refused
    // under "created". A valid cursor replaces the offset, which is set to 0.
    if (query.hasQueryItem(QStringLiteral("after"))) {
        const auto cursor = ListCursor::decode(value(query, QStringLiteral("after")).toLatin1());
        if (!cursor || cursor->sort != out.sortName)
            badParameter(QStringLiteral("after"), QStringLiteral("This page marker is not valid for this list; load the list again."));
        // The value must be of the kind the sort compares: text, a number, or (a due date) null.
        const bool numeric = out.sort == Sort::Amount || out.sort == Sort::Balance;
        const bool nullable = out.sort == Sort::Due;
        const QMetaType::Type type = QMetaType::Type(cursor->value.typeId());
        // For example, an amount cursor holding text is refused, a due-date cursor holding null is
        // accepted, and a created cursor holding null is refused.
        const bool fits = cursor->value.isNull() ? nullable
                          : numeric             ? type == QMetaType::Double
                                                : type == QMetaType::QString;
        if (!fits)
            badParameter(QStringLiteral("after"), QStringLiteral("This page marker is not valid for this list; load the list again."));
        out.after = cursor;
        out.offset = 0;
    }
    return out;
}

// page() uses this to choose between the SQL walk and the in-memory filtered path.
bool DocumentQuery::filtered() const
{
    return !search.isEmpty() || !statuses.isEmpty() || !clientId.isEmpty() || from || to;
}

// The cursor is part of the key because two pages of the same query differ only in it.
QString DocumentQuery::key() const
{
    QStringList parts{sortName, QString::number(limit), QString::number(offset), search, statuses.join(u','), clientId,
                      from ? from->toString(Qt::ISODate) : QString(), to ? to->toString(Qt::ISODate) : QString(),
                      after ? QString::fromLatin1(after->encode()) : QString()};
    // A separator no parameter can hold once decoded and trimmed would need escaping; the
    // lengths make the joined text unambiguous instead.
    QString out;
    // Each part is written as its length, a colon and the text, so "ab" followed by an empty part
    // gives "2:ab0:".
    for (const QString &part : parts)
        out += QString::number(part.size()) + u':' + part;
    return out;
}

} // namespace dorvelta::server
