#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// Records as a CSV table (RFC 4180): a header row, then one row per record, every line ending in CRLF.
// A field holding a comma, a quote, CR or LF is quoted with its quotes doubled; anything else goes
// out as it is. The text is UTF-8 after a byte order mark, which spreadsheet programs need to show ₹
// and Devanagari instead of mojibake and every CSV reader we know skips.
//
// Cells are written exactly as stored: no apostrophe goes before a leading = + - or @. The file is
// the business's own records, typed by the business, for it to take elsewhere; a prefix would change
// every phone number written "+91 ..." and every negative amount for whoever reads the file back.
namespace csv {

// One field, quoted when it must be.
QByteArray field(const QString &text);

// The columns of `records`: every key in the order first met, nested objects spelled "client.name".
// Keys in `skip` (lists exported on their own) are left out; those of `first` that occur lead.
QStringList columnsOf(const QList<QJsonObject> &records, const QStringList &skip = {}, const QStringList &first = {});

// The value at `column` (a dotted path) as cell text: text as it is, numbers in their shortest exact
// form, true/false, null or missing as an empty cell, lists as compact JSON.
QString cell(const QJsonObject &record, const QString &column);

// The whole table, starting with the byte order mark.
QByteArray table(const QStringList &columns, const QList<QJsonObject> &records);

} // namespace csv
