/*
 * Parses and validates the head of one HTTP/1.x request. parseRequestHead splits the block into
 * CRLF lines and checks the request line. It runs every field line through splitField and merges
 * the framing fields (Content-Length, Transfer-Encoding, Connection) into one comma list each
 * before deciding framing and keep-alive. The helpers in the anonymous namespace (token,
 * field-value and target checks, blank trimming, comma lists) also back the two exported checks
 * for chunked bodies: isValidFieldLine for trailer lines and parseChunkSize for size lines. Each
 * check refuses bad input rather than repairing it.
 */
#include "http/http_request_head.h"

namespace dorvelta::server {

namespace {

// The token alphabet is letters, digits and the fifteen listed symbols, so space, colon, quotes,
// slashes and parentheses fall outside it.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    // An empty text is refused, so a request line that starts with a space, whose first part is
    // then empty, fails as a method.
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Field values may hold visible characters, blanks, tabs and bytes above 0x7f.
bool isFieldValue(QByteArrayView text)
{
    for (char c : text) {
        const auto byte = uchar(c);
        // Control bytes other than tab, and DEL, are refused, which keeps a stray CR or NUL out of
        // stored values. Bytes from 0x80 up pass because the comparison is on the unsigned value.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

// Origin form only: a path starting with "/", then visible ASCII.
bool isOriginTarget(QByteArrayView target)
{
    if (!target.startsWith('/'))
        return false;
    for (char c : target) {
        const auto byte = uchar(c);
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
    }
    return true;
}

// Strips only spaces and tabs from both ends and returns a view into the same data. An all-blank
// text becomes empty.
QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text = text.chopped(1);
    return text;
}

// Keeps empty items: "Keep-Alive, ,Close" gives keep-alive, an empty item and close. An empty or
// null value gives a list with one empty item.
QList<QByteArray> listItems(const QByteArray &value)
{
    QList<QByteArray> items;
    for (const QByteArray &item : value.split(','))
        items.append(trimmedBlanks(item).toByteArray().toLower());
    return items;
}

bool splitField(QByteArrayView line, QByteArrayView *name, QByteArrayView *value)
{
    const qsizetype colon = line.indexOf(':');
    // colon <= 0 rejects both a line without a colon (-1) and a line whose name would be empty
    // (colon at 0).
    if (colon <= 0)
        return false;
    *name = line.first(colon);
    *value = trimmedBlanks(line.sliced(colon + 1));
    // A blank before the colon ("Transfer-Encoding : chunked") fails the token check:
    // some parsers drop it, others strip it, so the field must not be trusted either way.
    return isToken(*name) && isFieldValue(*value);
}

} // namespace

// Linear scan in arrival order, so the first of repeated names wins.
QByteArray RequestHead::field(QByteArrayView name) const
{
    for (const auto &[key, value] : fields) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Reuses splitField so that trailer lines obey exactly the header rules; the split parts are
// thrown away.
bool isValidFieldLine(QByteArrayView line)
{
    QByteArrayView name, value;
    return splitField(line, &name, &value);
}

qint64 parseChunkSize(QByteArrayView line)
{
    // Anything after the first semicolon is a chunk extension. It is not interpreted, only checked
    // for control bytes.
    const qsizetype semicolon = line.indexOf(';');
    const QByteArrayView digits = semicolon < 0 ? line : line.first(semicolon);
    // Fifteen hex digits already exceed any body we accept; more could overflow.
    if (digits.isEmpty() || digits.size() > 15)
        return -1;
    if (semicolon >= 0 && !isFieldValue(line.sliced(semicolon + 1)))
        return -1;
    qint64 size = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        // For "1a": 0*16+1 = 1, then 1*16+10 = 26. At most fifteen digits keep the value below
        // 16^15 = 2^60, inside qint64. A blank, sign or "0x" is not a hex digit and gives -1.
        size = size * 16 + digit;
    }
    return size;
}

HeadProblem parseRequestHead(QByteArrayView block, const HttpLimits &limits, RequestHead *head)
{
    // Lines end in CRLF only: a lone CR or LF is where lenient parsers part ways.
    const QList<QByteArray> lines = block.toByteArray().split('\n');
    QList<QByteArrayView> fieldLines;
    // The block stops before the CRLF of its last line, so every line except the last must end in
    // CR, and the last one is taken as it is.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArrayView line = lines.at(i);
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return HeadProblem::Malformed;
            line.chop(1);
        }
        // A CR left inside any line, a bare CR, refuses the whole head.
        if (line.contains('\r'))
            return HeadProblem::Malformed;
        if (i > 0)
            fieldLines.append(line);
    }
    if (fieldLines.size() > limits.maxHeaderFields)
        return HeadProblem::TooLarge;

    // lines holds unchopped copies, so the request line's CR is removed again here, but only when
    // another line followed it.
    const QByteArrayView requestLine = QByteArrayView(lines.first()).chopped(lines.size() > 1 ? 1 : 0);
    // The split is on single spaces and exactly three parts are required, so doubled spaces or
    // tabs as separators fail.
    const QList<QByteArray> parts = requestLine.toByteArray().split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || !isOriginTarget(parts.at(1)))
        return HeadProblem::Malformed;
    // Only these two exact strings are accepted; "http/1.1" or "HTTP/2" is Malformed.
    if (parts.at(2) == "HTTP/1.0")
        head->http10 = true;
    else if (parts.at(2) != "HTTP/1.1")
        return HeadProblem::Malformed;
    head->method = parts.at(0);
    head->target = parts.at(1);

    // Repeated framing fields are joined with commas into one list, so two "Content-Length: 5"
    // lines become "5,5" and are checked item by item below.
    QByteArray contentLength, transferEncoding, connection;
    bool hasContentLength = false, hasTransferEncoding = false;
    for (const QByteArrayView line : fieldLines) {
        QByteArrayView name, value;
        // Continuation lines (starting with a blank) are obsolete and fail the token check.
        if (!splitField(line, &name, &value))
            return HeadProblem::Malformed;
        const auto append = [&value](QByteArray &into) {
            if (!into.isEmpty())
                into += ',';
            into += value.toByteArray();
        };
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            hasContentLength = true;
            append(contentLength);
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            hasTransferEncoding = true;
            append(transferEncoding);
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            append(connection);
        }
        // Every field is kept in arrival order with its original name case, the framing fields
        // included.
        head->fields.append({name.toByteArray(), value.toByteArray()});
    }

    if (hasTransferEncoding) {
        // Only plain chunked framing, never together with a length, never on HTTP/1.0.
        if (hasContentLength || head->http10 || listItems(transferEncoding) != QList<QByteArray>{"chunked"})
            return HeadProblem::Malformed;
        head->chunked = true;
    }
    if (hasContentLength) {
        // Repeats are tolerated only when they all say the same.
        const QList<QByteArray> values = listItems(contentLength);
        for (const QByteArray &value : values) {
            // "5,5" passes with 5, while "5,6", "5," or "+5" fail. At most eighteen digits keep
            // toLongLong below 10^18, inside qint64.
            if (value != values.first() || value.isEmpty() || value.size() > 18)
                return HeadProblem::Malformed;
            for (char c : value) {
                if (c < '0' || c > '9')
                    return HeadProblem::Malformed;
            }
        }
        head->contentLength = values.first().toLongLong();
    }

    const QList<QByteArray> options = listItems(connection);
    // HTTP/1.0 stays open only when keep-alive is listed, and HTTP/1.1 only when close is not.
    // Without a Connection field the list holds one empty item, so 1.0 closes and 1.1 keeps alive.
    head->keepAlive = head->http10 ? options.contains("keep-alive") : !options.contains("close");
    // The whole first Expect value must match; a missing field gives a null array and false.
    head->expectContinue = head->field("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    return HeadProblem::None;
}

} // namespace dorvelta::server
