/*
 * Makes repeated POSTs with the same Idempotency-Key do their work once. run() checks the key,
 * hashes the request, then inside one write transaction either replays the stored answer for that
 * business and key or runs the handler and stores its 2xx answer beside the key. A key seen with a
 * different hash is refused with 422. If the handler throws, the business's read cache is
 * forgotten when it changed, because the rollback undoes the database but not the cache.
 * purgeExpired() deletes keys once they are KeepSeconds old.
 */
#include "service/idempotency.h"

#include "http/router.h"
#include "service/server_config.h"
#include "storage/database.h"
#include "storage/read_cache.h"

#include <QCryptographicHash>

namespace dorvelta::server {

namespace {

// Printable ASCII without blanks, as UUIDs and the usual random keys are.
bool isAcceptableKey(const QByteArray &key)
{
    // An empty key or one longer than 255 bytes is refused.
    if (key.isEmpty() || key.size() > IdempotentRequests::MaxKeyLength)
        return false;
    for (const char c : key) {
        // Where char is signed, bytes 0x80 and up are negative, so they fail the first test along
        // with controls and the space.
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

// What makes two requests the same: method, path, query and body.
QString fingerprint(const ApiRequest &request)
{
    // The newlines between fields keep one field's end from being read as the next field's start;
    // the result is 64 hex characters.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(methodName(request.method));
    hash.addData("\n");
    hash.addData(request.segments.join(u'/').toUtf8());
    hash.addData("\n");
    hash.addData(request.query.toString(QUrl::FullyEncoded).toUtf8());
    hash.addData("\n");
    hash.addData(request.contentType);
    hash.addData("\n");
    hash.addData(request.body);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

IdempotentRequests::IdempotentRequests(Database &db, ReadCache &cache, const ServerConfig &config)
    : m_db(db), m_cache(cache), m_config(config)
{
}

ApiResponse IdempotentRequests::run(const ApiRequest &request, const std::function<ApiResponse()> &work)
{
    if (!isAcceptableKey(request.idempotencyKey))
        throw ApiError::badRequest(QStringLiteral("INVALID_IDEMPOTENCY_KEY"),
                                   QStringLiteral("The Idempotency-Key header must be 1 to 255 visible ASCII characters."));
    const QString business = request.businessId();
    const QString key = QString::fromLatin1(request.idempotencyKey);
    const QString print = fingerprint(request);

    // The lookup, the work and the insert share one write transaction, so a concurrent repeat
    // blocks here until the first has committed and then finds its row.
    Transaction transaction(m_db);
    const auto stored = m_db.selectOne(
        QStringLiteral("SELECT request_hash, status, content_type, body FROM idempotency_keys "
                       "WHERE business_id = ? AND idem_key = ?"),
        {business, key});
    if (stored) {
        if (stored->text(QStringLiteral("request_hash")) != print)
            throw ApiError{422, QStringLiteral("IDEMPOTENCY_KEY_REUSED"),
                           QStringLiteral("This request carries the key of an earlier, different request."), {}};
        ApiResponse answer;
        answer.status = int(stored->integer(QStringLiteral("status")));
        answer.contentType = stored->text(QStringLiteral("content_type")).toLatin1();
        // Bodies are kept as base64 text, so any bytes survive a text column.
        answer.body = QByteArray::fromBase64(stored->text(QStringLiteral("body")).toLatin1());
        answer.headers.append({QByteArray("Idempotent-Replayed"), QByteArray("true")});
        return answer;
    }

    ApiResponse answer;
    const qint64 cacheBefore = m_cache.changes();
    try {
        answer = work();
        // Commit runs for every answer that returns, but only 2xx answers are recorded, so a
        // repeat of a refused request runs the work again.
        if (answer.status >= 200 && answer.status < 300) {
            m_db.exec(QStringLiteral("INSERT INTO idempotency_keys (business_id, idem_key, request_hash, status, "
                                     "content_type, body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {business, key, print, answer.status, QString::fromLatin1(answer.contentType),
                       QString::fromLatin1(answer.body.toBase64()), m_config.clock().toSecsSinceEpoch()});
        }
        transaction.commit();
    } catch (...) {
        // The work may have changed this process's cached answers before the transaction it
        // ran in was undone; they are read again when next asked for. A request refused before
        // it changed anything (most are) costs the cache nothing.
        if (m_cache.changes() != cacheBefore)
            m_cache.forget(business);
        throw;
    }
    return answer;
}

void IdempotentRequests::purgeExpired()
{
    // With KeepSeconds at 172800, a key created at time t is removed by the first purge at or
    // after t + 172800.
    m_db.exec(QStringLiteral("DELETE FROM idempotency_keys WHERE created_at <= ?"),
              {m_config.clock().toSecsSinceEpoch() - KeepSeconds});
}

} // namespace dorvelta::server
