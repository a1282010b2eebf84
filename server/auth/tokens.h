#pragma once

#include <QByteArray>
#include <QString>

namespace dorvelta::server {

// Opaque bearer token: 32 bytes from the system's cryptographic source, base64url.
QString newToken();
// Tokens are stored only as this digest, so a copied database holds no usable token.
QString tokenHash(const QString &token);
// A salted digest of a one-time code; the salt is stored next to it.
QString codeHash(const QString &code, const QString &salt);
QString newSalt();
// Six digits, uniformly drawn from the system's cryptographic source.
QString newSixDigitCode();
// Record ids: random, so they reveal neither counts nor order.
QString newId();
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace dorvelta::server
