/*
 * Turns a Mail and a sender Mailbox into the exact bytes handed to SMTP. plainAddress and
 * parseMailbox check and normalise addresses: a non-ASCII domain becomes its ACE form, and
 * anything outside atext and dots is refused. composeMessage runs the recipient through
 * plainAddress and refuses a subject with control characters. It then writes every header with
 * CRLF endings, encoding header text that is not printable ASCII as folded encoded words. The body
 * goes out as 7bit when every line fits and as quoted-printable otherwise.
 */
#include "auth/mail_message.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

namespace dorvelta::server {

namespace {

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        // Besides C0 controls and DEL, the Unicode line and paragraph separators count as well, so
        // no kind of line break gets through.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        // Tab is refused here too, unlike in fitsSevenBit, so header text holding a tab is sent as
        // encoded words.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Characters allowed in the local part and the domain we send to: atext and dots, which
// excludes everything an SMTP command line or an address header is split on.
bool isAddressText(const QString &text)
{
    static const QString specials = QStringLiteral("!#$%&'*+-/=?^_`{|}~.");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Any non-ASCII character fails both tests, so a domain must already be in ACE form to
        // pass.
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum && !specials.contains(c))
            return false;
    }
    return true;
}

// A line holding encoded words stays within 76 characters, the header's name included:
// 36 bytes of UTF-8 (whole characters only) make 48 base64 characters, a word of 60.
constexpr int maxEncodedBytes = 36;

QByteArray encodedWords(const QString &text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one character so that a word boundary never splits it. A
        // high surrogate at the very end is taken alone.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        // With 13 three-byte characters, the chunk holds 36 bytes after twelve of them; the
        // thirteenth would make 39, so a new word starts.
        if (chunk.size() + character.size() > maxEncodedBytes) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += character;
        i += length;
    }
    // At least one word is always emitted, even when every character went into earlier words.
    if (!chunk.isEmpty() || words.isEmpty())
        words.append(chunk);
    QByteArray out;
    for (const QByteArray &word : std::as_const(words)) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return out;
}

QByteArray displayName(const QString &name)
{
    if (!isPrintableAscii(name))
        return encodedWords(name);
    QString quoted = name;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslashes just added for the quotes.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray mailboxHeader(const Mailbox &box)
{
    if (box.name.isEmpty())
        return box.address.toLatin1();
    const QByteArray name = displayName(box.name);
    // An encoded name already fills its line; the address goes on the next.
    return name + (name.startsWith("=?") ? "\r\n <" : " <") + box.address.toLatin1() + '>';
}

QByteArray dateHeader(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    // The C locale keeps the day and month names English whatever the system locale is. Converting
    // to UTC first makes the fixed +0000 offset true.
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " +0000";
}

QByteArray messageId(const QString &fromAddress)
{
    // With an address from plainAddress, which holds exactly one '@', this is the whole domain.
    const QString domain = fromAddress.section(u'@', 1);
    QByteArray random(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words, and the hex form is 32 characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return '<' + random.toHex() + '@' + domain.toLatin1() + '>';
}

QStringList bodyLines(const QString &body)
{
    QString text = body;
    // CRLF is replaced first, so that a "\r\n" pair does not turn into two line breaks when lone
    // CRs are replaced.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Only one trailing newline is dropped; composeMessage adds the final CRLF itself.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// Plain ASCII without control characters and no line past the 998 octets SMTP allows.
bool fitsSevenBit(const QStringList &lines)
{
    for (const QString &line : lines) {
        // Only ASCII passes the check below, so counting characters here equals counting octets.
        if (line.size() > 998)
            return false;
        for (const QChar c : line) {
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() > 0x7e)
                return false;
        }
    }
    return true;
}

} // namespace

QString plainAddress(const QString &text)
{
    const QStringList parts = text.split(u'@');
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return {};
    const QString local = parts.at(0);
    QString domain = parts.at(1);
    // A domain holding controls is left as it is and then fails isAddressText.
    if (!isPrintableAscii(domain) && !hasControl(domain))
        domain = QString::fromLatin1(QUrl::toAce(domain));
    if (!isAddressText(local) || !isAddressText(domain) || local.startsWith(u'.') || local.endsWith(u'.')
        || local.contains(QStringLiteral("..")) || domain.startsWith(u'.') || domain.endsWith(u'.'))
        return {};
    const QString address = local + u'@' + domain;
    return address.size() <= 254 ? address : QString();
}

std::optional<Mailbox> parseMailbox(const QString &text)
{
    const QString trimmed = text.trimmed();
    Mailbox box;
    if (trimmed.endsWith(u'>') && trimmed.contains(u'<')) {
        const qsizetype open = trimmed.lastIndexOf(u'<');
        box.name = trimmed.left(open).trimmed();
        if (box.name.size() >= 2 && box.name.startsWith(u'"') && box.name.endsWith(u'"'))
            box.name = box.name.mid(1, box.name.size() - 2);
        // The length size−open−2 leaves out both the '<' and the final '>'.
        box.address = plainAddress(trimmed.mid(open + 1, trimmed.size() - open - 2));
    } else {
        box.address = plainAddress(trimmed);
    }
    // The name is only checked for controls here; quoting or encoding happens later in
    // displayName.
    if (box.address.isEmpty() || hasControl(box.name))
        return std::nullopt;
    return box;
}

QByteArray encodeHeaderText(const QString &text)
{
    return isPrintableAscii(text) ? text.toLatin1() : encodedWords(text);
}

QByteArray quotedPrintable(const QString &text)
{
    QByteArray out;
    static const char hex[] = "0123456789ABCDEF";
    const QStringList lines = bodyLines(text);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (n > 0)
            out += "\r\n";
        const QByteArray bytes = lines.at(n).toUtf8();
        int column = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = uchar(bytes.at(i));
            // Only the final byte of a line counts as trailing, so a space or tab there is
            // hex-encoded.
            const bool last = i + 1 == bytes.size();
            QByteArray piece;
            // Spaces and tabs at the end of a line would be lost on the way; encode those.
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                piece = QByteArray(1, char(b));
            else
                piece = QByteArray{"="} + hex[b >> 4] + hex[b & 15];
            // A soft break "=" must fit on the line as well: 75 characters plus it.
            if (column + piece.size() > 75) {
                // At column 74, a three-character piece such as "=C3" would reach 77, so the "="
                // soft break comes first and keeps every line at 76 or fewer characters.
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
    }
    return out;
}

// error is written on both refusals without a null check, so callers must pass a valid pointer.
QByteArray composeMessage(const Mail &mail, const Mailbox &from, const QDateTime &date, QString *error)
{
    const QString to = plainAddress(mail.to);
    if (to.isEmpty()) {
        *error = QStringLiteral("the recipient is not a plain mail address");
        return {};
    }
    if (hasControl(mail.subject)) {
        *error = QStringLiteral("the subject holds a line break or a control character");
        return {};
    }
    const QStringList lines = bodyLines(mail.body);
    // The choice is made on the normalised lines. The quoted-printable branch splits the original
    // body again itself.
    const bool plain = fitsSevenBit(lines);
    QByteArray message;
    message += "Date: " + dateHeader(date) + "\r\n";
    message += "From: " + mailboxHeader(from) + "\r\n";
    // To carries the bare address with no display name.
    message += "To: " + to.toLatin1() + "\r\n";
    message += "Subject: " + encodeHeaderText(mail.subject) + "\r\n";
    message += "Message-ID: " + messageId(from.address) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += QByteArray("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n";
    message += "\r\n";
    message += plain ? lines.join(QStringLiteral("\r\n")).toLatin1() : quotedPrintable(mail.body);
    message += "\r\n";
    return message;
}

} // namespace dorvelta::server
