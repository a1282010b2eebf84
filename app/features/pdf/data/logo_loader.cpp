#include "features/pdf/data/logo_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

// A document waits for its logo; an address that never answers must not hold the preview for ever.
constexpr int fetchTimeoutMs = 10000;

struct LaterDeleter {
    void operator()(QObject *o) const { o->deleteLater(); }
};

// One manager for the run, owned by the application so that it goes before the application does.
QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!root.isEmpty()) {
            auto *cache = new QNetworkDiskCache(manager);
            cache->setCacheDirectory(QDir(root).filePath(QStringLiteral("logos")));
            manager->setCache(cache);
        }
    }
    return manager;
}

// Only web addresses: a stored path must not make the document read a local file or another scheme.
bool fetchable(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QNetworkRequest logoRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(fetchTimeoutMs);
    return request;
}

QImage decoded(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        return QImage();
    QImage image;
    image.loadFromData(reply->readAll());
    return image;
}

} // namespace

namespace LogoLoader {

QCoro::Task<QImage> load(QString address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !fetchable(url) || !QCoreApplication::instance())
        co_return QImage();
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(network()->get(logoRequest(url)));
    co_await reply.get();
    co_return decoded(reply.get());
}

} // namespace LogoLoader
