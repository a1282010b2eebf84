#include "core/network/media_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

// A logo is small; anything past this is not one we stored.
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// A document waits for its logo; an address that never answers must not hold the preview for ever.
constexpr int kTimeoutMs = 10000;

struct LaterDeleter {
    void operator()(QObject *o) const { o->deleteLater(); }
};

// One manager for the run, owned by the application so that it goes before the application does.
QNetworkAccessManager *manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!root.isEmpty()) {
            auto *cache = new QNetworkDiskCache(nam);
            cache->setCacheDirectory(QDir(root).filePath(QStringLiteral("logos")));
            nam->setCache(cache);
        }
    }
    return nam;
}

QNetworkRequest imageRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(kTimeoutMs);
    // A redirect must not lead the download off http(s) either.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

QImage decoded(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300
        || reply->bytesAvailable() > kMaxImageBytes)
        return QImage();
    return QImage::fromData(reply->readAll());
}

} // namespace

namespace MediaImage {

bool isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QCoro::Task<QImage> fetch(QUrl url)
{
    if (!isFetchable(url) || !QCoreApplication::instance())
        co_return QImage();
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager()->get(imageRequest(url)));
    co_await reply.get();
    co_return decoded(reply.get());
}

} // namespace MediaImage
