/*
 * Splits a multipart/form-data body into its parts. boundaryOf takes the boundary from the
 * Content-Type, parseMultipart walks the body from delimiter to delimiter, and
 * dispositionParameter reads name and filename from each part's Content-Disposition. Parts are
 * appended to the caller's list as they are found, so a body that fails partway leaves its earlier
 * parts in the list.
 */
#include "http/multipart.h"

#include <QRegularExpression>

namespace dorvelta::server {

namespace {

QByteArray boundaryOf(const QByteArray &contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    for (const QByteArray &piece : contentType.split(';')) {
        const QByteArray item = piece.trimmed();
        // The first boundary= parameter wins. Quotes are removed only when both ends carry one, so
        // "\"abc\"" gives abc.
        if (item.toLower().startsWith("boundary=")) {
            QByteArray value = item.mid(9).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Tries the quoted form first and then a bare value that ends at ';' or a blank. The (?:^|;)\s*
// anchor keeps "name" from matching inside "filename=".
QString dispositionParameter(const QByteArray &header, const char *name)
{
    const QRegularExpression pattern(QStringLiteral(R"re((?:^|;)\s*%1="([^"]*)")re").arg(QLatin1String(name)),
                                     QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromUtf8(header));
    if (match.hasMatch())
        return match.captured(1);
    const QRegularExpression bare(QStringLiteral(R"re((?:^|;)\s*%1=([^;\s]+))re").arg(QLatin1String(name)),
                                  QRegularExpression::CaseInsensitiveOption);
    const auto bareMatch = bare.match(QString::fromUtf8(header));
    return bareMatch.hasMatch() ? bareMatch.captured(1) : QString();
}

} // namespace

bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<MultipartPart> *parts)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    // Bytes before the first delimiter are a preamble and are skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return false;
    while (true) {
        at += delimiter.size();
        // A delimiter is followed either by "--", which ends the body, or by CRLF and a new part's
        // headers; anything else fails.
        if (body.mid(at, 2) == "--")
            return true; // closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return false;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return false;
        // A part's data ends at CRLF plus the delimiter, so that CRLF belongs to the delimiter and
        // not to the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return false;
        MultipartPart part;
        // Header lines are split on LF and trimmed, which also drops their CR; lines without a
        // colon are skipped.
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = dispositionParameter(value, "name");
                part.fileName = dispositionParameter(value, "filename");
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts->append(part);
        // at lands on the delimiter itself, just past the CRLF, and the loop adds the delimiter's
        // length again.
        at = next + 2;
    }
}

} // namespace dorvelta::server
