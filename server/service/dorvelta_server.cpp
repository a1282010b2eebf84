/*
 * Runs the whole service: start() turns the configuration into an open, migrated database,
 * prepared mail and media folders, a warm read cache, registered routes and a listening HTTP
 * front, in that order, with each step failing into the caller's error text. Once running, an
 * hourly timer clears expired sign-in and idempotency records, and every request reaches its route
 * through the router hooks set in registerRoutes(). shutdown() stops accepting, polls until
 * in-flight work is done or the grace time runs out, then frees the front, closes the database and
 * emits stopped().
 */
#include "service/dorvelta_server.h"

#include "http/http_frontend.h"
#include "http/tls_setup.h"
#include "routes/auth_routes.h"
#include "routes/business_routes.h"
#include "routes/clients_routes.h"
#include "routes/dashboard_routes.h"
#include "routes/invoices_routes.h"
#include "routes/media_routes.h"
#include "routes/quotations_routes.h"
#include "routes/services_routes.h"
#include "routes/support_routes.h"
#include "routes/tax_rates_routes.h"
#include "storage/migrations.h"

#include <QDebug>
#include <QDir>

namespace dorvelta::server {

// Members are built in header order, so m_config and m_db exist before the services that keep
// references to them; reordering the header's fields would hand them unbuilt objects.
DorveltaServer::DorveltaServer(ServerConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_mailer(m_config.outboxDir(), m_config.clock, m_config.echoMail, m_config.smtp)
    , m_media(m_config.mediaDir())
    , m_auth(m_db, m_mailer, m_config)
    , m_cache(m_db, m_config.readCache)
    , m_idempotent(m_db, m_cache, m_config)
    , m_context{m_config, m_db, m_mailer, m_auth, m_media, m_cache}
{
}

DorveltaServer::~DorveltaServer()
{
    delete m_http;
    m_db.close();
}

bool DorveltaServer::start(QString *error)
{
    // Checked first: a certificate that cannot serve leaves nothing behind.
    std::optional<QSslConfiguration> tls;
    // The assignment inside the condition fills tls only when TLS is configured; otherwise tls
    // stays empty and the front serves plain HTTP.
    if (m_config.usesTls() && !(tls = loadTlsConfiguration(m_config.tlsCertificateFile, m_config.tlsKeyFile, error)))
        return false;
    if (!QDir().mkpath(m_config.dataDir)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(m_config.dataDir);
        return false;
    }
    QString reason;
    // SQLite in the data folder is the default; a PostgreSQL address replaces it, and an explicit
    // password overrides the PGPASSWORD value that fromAddress put in.
    std::optional<DatabaseTarget> target = DatabaseTarget::sqliteFile(m_config.resolvedDatabasePath());
    if (!m_config.databaseAddress.isEmpty()) {
        target = DatabaseTarget::fromAddress(m_config.databaseAddress, &reason);
        if (target && !m_config.databasePassword.isEmpty())
            target->password = m_config.databasePassword;
    }
    if (!target || !m_db.open(*target, &reason) || !migrate(m_db, &reason)) {
        *error = QStringLiteral("cannot open the database %1: %2")
                     .arg(target ? target->describe() : QUrl(m_config.databaseAddress).toString(QUrl::RemovePassword), reason);
        return false;
    }
    // Each prepare writes its own reason into error.
    if (!m_mailer.prepare(error) || !m_media.prepare(error))
        return false;
    try {
        m_auth.purgeExpired();
        m_idempotent.purgeExpired();
        // Before listening, so that no request ever waits for an index to be built. Building it
        // on a worker thread would need a second connection and a hand-over of every write made
        // meanwhile; building it in slices between requests would still answer searches from
        // the database while it lasts. A second or two more at start is the cheaper price.
        m_cache.warmUp();
    } catch (const DatabaseError &e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    registerRoutes();
    // The front's body limit is always replaced by hardBodyLimit, whatever the HTTP settings hold.
    HttpLimits limits = m_config.http;
    limits.maxBodyBytes = m_config.hardBodyLimit;
    m_http = new HttpFrontend(m_router, limits);
    if (tls)
        m_http->setTls(*tls);
    m_http->setTrustedProxies(m_config.trustedProxies);
    // A port of 0 means listening failed; the same 0 stays in m_port, so port() and baseUrl()
    // report no port.
    m_port = m_http->listenOn(m_config.host, m_config.port, error);
    if (m_port == 0)
        return false;

    // Started only after a successful listen, so a failed start leaves no timer running.
    m_purgeTimer.setInterval(std::chrono::hours(1));
    connect(&m_purgeTimer, &QTimer::timeout, this, &DorveltaServer::purgeExpired);
    m_purgeTimer.start();
    return true;
}

QUrl DorveltaServer::baseUrl() const
{
    QUrl url;
    url.setScheme(m_config.usesTls() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_config.host.toString());
    url.setPort(m_port);
    return url;
}

void DorveltaServer::purgeExpired()
{
    try {
        m_auth.purgeExpired();
        m_idempotent.purgeExpired();
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "dorvelta-server: clean-up failed:" << e.what();
    }
}

void DorveltaServer::registerRoutes()
{
    // These three hooks run around every route: the token check, dropping the business's cached
    // dashboard after a write, and wrapping the handler so a repeated Idempotency-Key replays the
    // stored answer.
    m_router.setAuthenticator([this](const QByteArray &authorization) { return m_auth.authenticate(authorization); });
    m_router.setWriteObserver([this](const ApiRequest &request) { m_cache.dropDashboard(request.businessId()); });
    m_router.setReplayer([this](const ApiRequest &request, const std::function<ApiResponse()> &work) {
        return m_idempotent.run(request, work);
    });
    registerAuthRoutes(m_router, m_context);
    registerBusinessRoutes(m_router, m_context);
    registerClientRoutes(m_router, m_context);
    registerServiceRoutes(m_router, m_context);
    registerTaxRateRoutes(m_router, m_context);
    registerQuotationRoutes(m_router, m_context);
    registerInvoiceRoutes(m_router, m_context);
    registerDashboardRoutes(m_router, m_context);
    registerSupportRoutes(m_router, m_context);
    registerMediaRoutes(m_router, m_context);
}

void DorveltaServer::shutdown(int graceMs)
{
    // A second call returns here, which also keeps the drain lambda from being connected twice.
    if (m_stopping)
        return;
    m_stopping = true;
    m_purgeTimer.stop();
    // start() never reached listening, so there is nothing to drain.
    if (!m_http) {
        finishShutdown();
        return;
    }
    m_http->stopAccepting();
    // Requests are answered synchronously, so what can still be in flight is a request
    // whose bytes are arriving, or an answer the socket has not sent yet.
    m_drainDeadline = QDeadlineTimer(graceMs);
    // Polls every 20 ms; with the default 5000 ms grace that is at most about 250 ticks before
    // finishShutdown runs anyway.
    m_drainTimer.setInterval(20);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] {
        if (m_http->hasWorkInFlight() && !m_drainDeadline.hasExpired())
            return;
        m_drainTimer.stop();
        finishShutdown();
    });
    m_drainTimer.start();
}

void DorveltaServer::finishShutdown()
{
    // Nulling the pointer makes the destructor's delete a no-op, and Database::close returns early
    // once its connection is gone, so the destructor can repeat both steps.
    delete m_http;
    m_http = nullptr;
    m_db.close();
    emit stopped();
}

} // namespace dorvelta::server
