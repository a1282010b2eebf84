#pragma once

#include "http/api_types.h"

#include <functional>

namespace dorvelta::server {

class Database;
class ReadCache;
struct ServerConfig;

// Makes a signed-in POST safe to send again. The client names each action with an
// Idempotency-Key and sends the same key with every repeat of it (its network layer resending
// on a new connection, a retry after a token refresh, the user's "Try again"). The first
// request with a key does the work and keeps its answer with the key, in the same write
// transaction; a repeat with the same key and the same request gets that answer back and
// changes nothing; the same key with another request is refused (422). Keys belong to a
// business and are kept for two days.
//
// The whole request runs under the write lock, so a repeat arriving meanwhile, in this
// process or another on the same database, waits for the first and then finds its answer.
// Only successful answers are kept: a refused or failed request changed nothing, and its
// repeat is tried again.
class IdempotentRequests
{
public:
    IdempotentRequests(Database &db, ReadCache &cache, const ServerConfig &config);

    ApiResponse run(const ApiRequest &request, const std::function<ApiResponse()> &work);
    // Drops the keys older than they are kept.
    void purgeExpired();

    static constexpr qint64 KeepSeconds = 2 * 86400;
    static constexpr qsizetype MaxKeyLength = 255;

private:
    Database &m_db;
    ReadCache &m_cache;
    const ServerConfig &m_config;
};

} // namespace dorvelta::server
