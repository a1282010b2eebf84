#pragma once

#include "http/api_types.h"

#include <QJsonObject>

#include <optional>

namespace dorvelta::server {

class Database;
class Mailer;
struct ServerConfig;

// Sign-in by one-time code and the bearer token pair. Codes and tokens are stored only
// as digests. The access token is short-lived; the refresh token rotates on every use,
// and presenting one that was already used ends its whole session (it was copied).
class AuthService
{
public:
    AuthService(Database &db, Mailer &mailer, const ServerConfig &config);

    void requestCode(const QString &email, const QString &purpose, const QString &businessName,
                     const QString &ownerName);
    // {"access_token", "refresh_token", "token_type", "expires_in", "user"}
    QJsonObject verifyCode(const QString &email, const QString &code, const QString &purpose);
    // {"access_token", "refresh_token", "token_type", "expires_in"}
    QJsonObject refresh(const QString &refreshToken);
    void logout(const QString &refreshToken);
    void forgotPassword(const QString &email);

    // Throws ApiError 401 unless the header carries a live access token.
    AuthContext authenticate(const QByteArray &authorization);
    void purgeExpired();

    static QJsonObject userJson(const QString &id, const QString &businessId, const QString &email);

private:
    qint64 nowSeconds() const;
    // Takes one of the address's mails of the hour, or nothing when they are used up; the
    // reservation is given back when the mail could not be sent.
    std::optional<qint64> reserveMail(const QString &email);
    void releaseMail(qint64 reservation);
    QJsonObject issueTokens(const QString &sessionId);
    void revokeSession(const QString &sessionId);
    QString createAccount(const QString &email, const QString &businessName,
                          const QString &ownerName, QString *businessId);

    Database &m_db;
    Mailer &m_mailer;
    const ServerConfig &m_config;
};

} // namespace dorvelta::server
