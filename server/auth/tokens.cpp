/*
 * Creates the server's random secrets and their digests. Tokens, salts, six-digit codes and record
 * ids come from the system's random sources. Tokens and salted codes are turned into SHA-256 hex
 * digests. A byte comparison takes a time that does not depend on where two inputs differ.
 */
#include "auth/tokens.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

namespace dorvelta::server {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // Fills count / 4 32-bit words. Both callers pass a multiple of four (32 and 16), so every
    // byte of the buffer is drawn.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

} // namespace

QString newToken()
{
    // 32 bytes are 43 base64url characters once the trailing '=' is dropped, and they are safe in
    // URLs and headers.
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenHash(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString codeHash(const QString &code, const QString &salt)
{
    // The digest input is "salt:code". Checking a code means hashing it with the same stored salt
    // and comparing the hex strings.
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + u':' + code).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newSalt()
{
    return QString::fromLatin1(randomBytes(16).toHex());
}

QString newSixDigitCode()
{
    // bounded(1000000) gives 0 to 999999. Padding to width 6 with '0' turns 4207 into "004207".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar(u'0'));
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Inputs of different length return at once, so only the length can show in the timing.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // ORs every byte difference instead of stopping at the first mismatch, so equal-length inputs
    // always take a full pass.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace dorvelta::server
