/*
 * Runs sign-up and sign-in by a mailed one-time code, and the sessions and bearer tokens that
 * follow. requestCode reserves a slot in the hourly mail limit, mails a code and stores only its
 * salted hash; verifyCode checks it, creates the account on sign-up and opens a session through
 * issueTokens. refresh rotates a session's token pair, authenticate maps an access token to its
 * user, business and session, and purgeExpired deletes rows that have run out. Steps that read a
 * count or a use marker and then change it run inside one database transaction.
 */
#include "auth/auth_service.h"

#include "auth/mailer.h"
#include "auth/tokens.h"
#include "service/server_config.h"
#include "storage/database.h"

namespace dorvelta::server {

namespace {

// The purpose string that marks sign-up; any other purpose is handled as sign-in.
const QString Signup = QStringLiteral("signup");

ApiError codeError(const QString &code, const QString &message)
{
    return ApiError::badRequest(code, message);
}

// The mail server refused the mail or could not be reached.
ApiError mailNotSent()
{
    // Status 502 puts the fault on the mail server rather than on the request.
    return {502, QStringLiteral("MAIL_NOT_SENT"),
            QStringLiteral("We could not send the email. Try again in a few minutes."), {}};
}

Mail codeMail(const QString &email, const QString &purpose, const QString &code, int minutes)
{
    // The validity is given in whole minutes: codeSeconds of 600 says 10, and 90 would say 1.
    return {email,
            purpose == Signup ? QStringLiteral("Your Dorvelta sign-up code")
                              : QStringLiteral("Your Dorvelta sign-in code"),
            QStringLiteral("Your one-time code: %1\n\nIt is valid for %2 minutes. If you did not "
                           "ask for it, you can ignore this mail.")
                .arg(code)
                .arg(minutes)};
}

} // namespace

AuthService::AuthService(Database &db, Mailer &mailer, const ServerConfig &config)
    : m_db(db), m_mailer(mailer), m_config(config)
{
}

qint64 AuthService::nowSeconds() const
{
    // Expiry times throughout are seconds since the epoch taken from the configured clock.
    return m_config.clock().toSecsSinceEpoch();
}

QJsonObject AuthService::userJson(const QString &id, const QString &businessId, const QString &email)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("business_id"), businessId},
            {QStringLiteral("email"), email}};
}

std::optional<qint64> AuthService::reserveMail(const QString &email)
{
    // Counted and taken in one step under the write lock, so that processes sharing the
    // database never send one mail more than the limit between them.
    Transaction transaction(m_db);
    // The window is the last 3600 seconds: a request made exactly 3600 seconds ago no longer
    // counts.
    const qint64 now = nowSeconds();
    const auto row = m_db.selectOne(
        QStringLiteral("SELECT COUNT(*) AS n FROM mail_requests WHERE email = ? AND requested_at > ?"),
        {email, now - 3600});
    // Refusing here sends no mail and inserts no row.
    if (row->integer(QStringLiteral("n")) >= m_config.mailsPerAddressPerHour)
        return std::nullopt;
    m_db.exec(QStringLiteral("INSERT INTO mail_requests (email, requested_at) VALUES (?, ?)"), {email, now});
    // The new row has the highest rowid for this address while the transaction holds the lock; it
    // is the handle releaseMail later deletes.
    const qint64 id = m_db.selectOne(QStringLiteral("SELECT MAX(rowid) AS id FROM mail_requests WHERE email = ?"), {email})
                          ->integer(QStringLiteral("id"));
    transaction.commit();
    return id;
}

void AuthService::releaseMail(qint64 reservation)
{
    // Deleting the reserved row gives the address its slot back.
    m_db.exec(QStringLiteral("DELETE FROM mail_requests WHERE rowid = ?"), {reservation});
}

void AuthService::requestCode(const QString &email, const QString &purpose,
                              const QString &businessName, const QString &ownerName)
{
    // The purpose decides what existence must be: sign-up needs a new address, sign-in an existing
    // one.
    const bool exists = m_db.selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                            .has_value();
    if (purpose == Signup && exists)
        throw ApiError::conflict(QStringLiteral("ACCOUNT_EXISTS"),
                                 QStringLiteral("An account with this email already exists. Log in instead."));
    if (purpose != Signup && !exists)
        throw ApiError{404, QStringLiteral("ACCOUNT_NOT_FOUND"),
                       QStringLiteral("No account with that email. Sign up to create one."), {}};
    const std::optional<qint64> reservation = reserveMail(email);
    if (!reservation)
        throw ApiError{429, QStringLiteral("TOO_MANY_REQUESTS"),
                       QStringLiteral("Too many codes were requested for this email. Try again in an hour."), {}};

    const QString code = newSixDigitCode();
    // The mail goes out before the code is stored: one that cannot be delivered leaves no
    // code behind (the previous one keeps working) and does not count against the hourly
    // limit, which is there to protect mailboxes from being flooded.
    if (!m_mailer.send(codeMail(email, purpose, code, m_config.codeSeconds / 60))) {
        releaseMail(*reservation);
        throw mailNotSent();
    }
    // Only the salted hash of the code is stored; the code itself goes out in the mail alone.
    const QString salt = newSalt();
    const qint64 now = nowSeconds();
    {
        Transaction transaction(m_db);
        // A new code replaces the earlier ones, so guesses never add up across codes.
        m_db.exec(QStringLiteral("UPDATE otp_codes SET spent = 1 WHERE email = ? AND purpose = ? AND spent = 0"),
                  {email, purpose});
        // Business and owner names are kept with the code so that verifyCode can create the
        // account with them; the code expires codeSeconds after now, e.g. 600 seconds after the
        // request.
        m_db.exec(QStringLiteral("INSERT INTO otp_codes (email, purpose, code_hash, salt, business_name, "
                                 "owner_name, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {email, purpose, codeHash(code, salt), salt, textOrNull(businessName),
                   textOrNull(ownerName), now + m_config.codeSeconds, now});
        transaction.commit();
    }
}

QJsonObject AuthService::verifyCode(const QString &email, const QString &code, const QString &purpose)
{
    const qint64 now = nowSeconds();
    // Read, checked and counted under the write lock: two processes given wrong codes at once
    // must not both see the same count of attempts.
    Transaction transaction(m_db);
    // Only the newest unspent code counts, and requestCode spends all earlier ones.
    const auto row = m_db.selectOne(
        QStringLiteral("SELECT id, code_hash, salt, business_name, owner_name, expires_at, attempts "
                       "FROM otp_codes WHERE email = ? AND purpose = ? AND spent = 0 "
                       "ORDER BY id DESC LIMIT 1"),
        {email, purpose});
    // A missing code and an expired one get the same answer, also when every code has been spent.
    if (!row || row->integer(QStringLiteral("expires_at")) <= now)
        throw codeError(QStringLiteral("CODE_EXPIRED"),
                        QStringLiteral("This code has expired. Request a new one."));
    const qint64 codeId = row->integer(QStringLiteral("id"));
    const int attempts = int(row->integer(QStringLiteral("attempts")));
    // A code already at the limit is refused before its hash is compared.
    if (attempts >= m_config.codeMaxAttempts)
        throw codeError(QStringLiteral("TOO_MANY_ATTEMPTS"),
                        QStringLiteral("Too many wrong codes. Request a new one."));

    const QByteArray expected = row->text(QStringLiteral("code_hash")).toLatin1();
    const QByteArray given = codeHash(code, row->text(QStringLiteral("salt"))).toLatin1();
    if (!constantTimeEquals(expected, given)) {
        // SQLite evaluates the CASE with the row's old attempts, so with a limit of 5 the fifth
        // wrong guess moves attempts from 4 to 5 and spends the code at once.
        m_db.exec(QStringLiteral("UPDATE otp_codes SET attempts = attempts + 1, spent = CASE WHEN attempts + 1 >= ? THEN 1 ELSE 0 END "
                                 "WHERE id = ?"),
                  {m_config.codeMaxAttempts, codeId});
        // Committed before throwing, so the counted attempt stays recorded.
        transaction.commit();
        if (attempts + 1 >= m_config.codeMaxAttempts)
            throw codeError(QStringLiteral("TOO_MANY_ATTEMPTS"),
                            QStringLiteral("Too many wrong codes. Request a new one."));
        throw codeError(QStringLiteral("INVALID_CODE"),
                        QStringLiteral("That code is not right. Check it and try again."));
    }

    // The code is spent before the account checks, inside the same transaction.
    m_db.exec(QStringLiteral("UPDATE otp_codes SET spent = 1 WHERE id = ?"), {codeId});
    const auto user = m_db.selectOne(QStringLiteral("SELECT id, business_id FROM users WHERE email = ?"), {email});
    QString userId;
    QString businessId;
    if (purpose == Signup) {
        // An account created by another request since the code was asked for still blocks a second
        // sign-up.
        if (user)
            throw ApiError::conflict(QStringLiteral("ACCOUNT_EXISTS"),
                                     QStringLiteral("An account with this email already exists. Log in instead."));
        userId = createAccount(email, row->text(QStringLiteral("business_name")),
                               row->text(QStringLiteral("owner_name")), &businessId);
    } else {
        if (!user)
            throw ApiError{404, QStringLiteral("ACCOUNT_NOT_FOUND"),
                           QStringLiteral("No account with that email. Sign up to create one."), {}};
        userId = user->text(QStringLiteral("id"));
        businessId = user->text(QStringLiteral("business_id"));
    }
    const QString sessionId = newId();
    m_db.exec(QStringLiteral("INSERT INTO sessions (id, user_id, created_at) VALUES (?, ?, ?)"),
              {sessionId, userId, now});
    // The tokens are written inside the same transaction, so the spent code, the session and its
    // tokens are committed together.
    QJsonObject answer = issueTokens(sessionId);
    transaction.commit();
    // The user object is added only after the commit, from values already in hand.
    answer.insert(QStringLiteral("user"), userJson(userId, businessId, email));
    return answer;
}

QString AuthService::createAccount(const QString &email, const QString &businessName,
                                   const QString &ownerName, QString *businessId)
{
    // Account rows get a UTC ISO timestamp with milliseconds, unlike the epoch seconds of the
    // token tables; businessId must point to a string, which receives the new business's id.
    const QString stamp = m_config.clock().toUTC().toString(Qt::ISODateWithMs);
    *businessId = newId();
    const QString userId = newId();
    m_db.exec(QStringLiteral("INSERT INTO businesses (id, name, owner_name, email, created_at, updated_at) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {*businessId, businessName, ownerName, email, stamp, stamp});
    m_db.exec(QStringLiteral("INSERT INTO users (id, business_id, email, created_at) VALUES (?, ?, ?, ?)"),
              {userId, *businessId, email, stamp});
    return userId;
}

QJsonObject AuthService::issueTokens(const QString &sessionId)
{
    const qint64 now = nowSeconds();
    const QString access = newToken();
    const QString refresh = newToken();
    // Only hashes of the tokens are stored, and the plain tokens exist only in the returned
    // answer; this runs inside the caller's transaction.
    m_db.exec(QStringLiteral("INSERT INTO access_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
              {tokenHash(access), sessionId, now + m_config.accessTokenSeconds});
    // Refresh expiry is counted in days: 30 gives now plus 2,592,000 seconds.
    m_db.exec(QStringLiteral("INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
              {tokenHash(refresh), sessionId, now + qint64(m_config.refreshTokenDays) * 86400});
    return {{QStringLiteral("access_token"), access},
            {QStringLiteral("refresh_token"), refresh},
            {QStringLiteral("token_type"), QStringLiteral("Bearer")},
            {QStringLiteral("expires_in"), m_config.accessTokenSeconds}};
}

void AuthService::revokeSession(const QString &sessionId)
{
    // The IS NULL test keeps the time of the first revocation when a session is ended twice.
    m_db.exec(QStringLiteral("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL"),
              {nowSeconds(), sessionId});
    // Deleted access tokens fail authenticate at once; the session's refresh tokens stay, and
    // refresh refuses them through revoked_at.
    m_db.exec(QStringLiteral("DELETE FROM access_tokens WHERE session_id = ?"), {sessionId});
}

QJsonObject AuthService::refresh(const QString &refreshToken)
{
    const qint64 now = nowSeconds();
    // Read under the write lock: two server processes given the same token at once must not
    // both see it unused.
    Transaction transaction(m_db);
    const auto row = m_db.selectOne(
        QStringLiteral("SELECT r.session_id, r.expires_at, r.used_at, s.revoked_at "
                       "FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?"),
        {tokenHash(refreshToken)});
    if (!row)
        throw ApiError::unauthorized();
    const QString sessionId = row->text(QStringLiteral("session_id"));
    if (!row->isNull(QStringLiteral("used_at"))) {
        // An already rotated token came back: someone holds a copy. End the session.
        revokeSession(sessionId);
        // Committed before throwing, so the revocation holds even though the request fails.
        transaction.commit();
        throw ApiError::unauthorized();
    }
    // A revoked session or an expired token is refused without changing anything.
    if (!row->isNull(QStringLiteral("revoked_at")) || row->integer(QStringLiteral("expires_at")) <= now)
        throw ApiError::unauthorized();
    // Marking the old token used is what lets a second use of it be caught above.
    m_db.exec(QStringLiteral("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?"),
              {now, tokenHash(refreshToken)});
    // The access tokens issued before this refresh stop working with it.
    m_db.exec(QStringLiteral("DELETE FROM access_tokens WHERE session_id = ?"), {sessionId});
    QJsonObject answer = issueTokens(sessionId);
    transaction.commit();
    return answer;
}

void AuthService::logout(const QString &refreshToken)
{
    // An unknown token ends quietly, so logging out twice is not an error.
    const auto row = m_db.selectOne(QStringLiteral("SELECT session_id FROM refresh_tokens WHERE token_hash = ?"),
                                    {tokenHash(refreshToken)});
    if (!row)
        return;
    Transaction transaction(m_db);
    revokeSession(row->text(QStringLiteral("session_id")));
    transaction.commit();
}

void AuthService::forgotPassword(const QString &email)
{
    // The answer never depends on the address; only a real account gets a mail.
    const bool exists = m_db.selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                            .has_value();
    // An unknown address, an exceeded limit and a failed send all return exactly as a sent mail
    // does.
    if (!exists)
        return;
    const std::optional<qint64> reservation = reserveMail(email);
    if (!reservation)
        return;
    // A failure is logged by the mailer and not told to the caller: the answer would then
    // say which addresses have an account. It is not counted against the hourly limit.
    if (!m_mailer.send({email, QStringLiteral("Signing in to Dorvelta"),
                        QStringLiteral("Dorvelta does not use passwords. Open the app, choose \"Log in\" and "
                                       "enter this email address: we will send you a one-time code.")}))
        releaseMail(*reservation);
}

AuthContext AuthService::authenticate(const QByteArray &authorization)
{
    static const QByteArray scheme = "bearer ";
    // The scheme word is compared without regard to case and must be followed by at least one more
    // byte.
    if (authorization.size() <= scheme.size()
        || authorization.left(scheme.size()).toLower() != scheme)
        throw ApiError::unauthorized();
    // The rest is trimmed and read as Latin-1 before hashing.
    const QString token = QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
    const auto row = m_db.selectOne(
        QStringLiteral("SELECT a.session_id, a.expires_at, s.revoked_at, u.id AS user_id, u.business_id "
                       "FROM access_tokens a JOIN sessions s ON s.id = a.session_id "
                       "JOIN users u ON u.id = s.user_id WHERE a.token_hash = ?"),
        {tokenHash(token)});
    // Revoked sessions and expired tokens are refused the same way as unknown ones.
    if (!row || !row->isNull(QStringLiteral("revoked_at"))
        || row->integer(QStringLiteral("expires_at")) <= nowSeconds())
        throw ApiError::unauthorized();
    return {row->text(QStringLiteral("user_id")), row->text(QStringLiteral("business_id")),
            row->text(QStringLiteral("session_id"))};
}

void AuthService::purgeExpired()
{
    const qint64 now = nowSeconds();
    Transaction transaction(m_db);
    m_db.exec(QStringLiteral("DELETE FROM access_tokens WHERE expires_at <= ?"), {now});
    m_db.exec(QStringLiteral("DELETE FROM refresh_tokens WHERE expires_at <= ?"), {now});
    // Runs after the refresh tokens are purged, so a session goes once its last refresh token has
    // expired.
    m_db.exec(QStringLiteral("DELETE FROM sessions WHERE id NOT IN (SELECT session_id FROM refresh_tokens)"));
    // Codes are kept a day past expiry and mail requests a day after they were made, well past the
    // hour that reserveMail counts.
    m_db.exec(QStringLiteral("DELETE FROM otp_codes WHERE expires_at <= ?"), {now - 86400});
    m_db.exec(QStringLiteral("DELETE FROM mail_requests WHERE requested_at <= ?"), {now - 86400});
    transaction.commit();
}

} // namespace dorvelta::server
