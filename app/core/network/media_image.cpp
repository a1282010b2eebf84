#include "core/network/media_image.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

// A logo is small; anything past this is not one we stored.
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
constexpr int kTimeoutMs = 15000;

QNetworkAccessManager *manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam)
        nam = new QNetworkAccessManager(QCoreApplication::instance());
    return nam;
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
    if (!isFetchable(url))
        co_return QImage();
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // A redirect must not lead the download off http(s) either.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(manager()->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > kMaxImageBytes)
        co_return QImage();
    co_return QImage::fromData(reply->readAll());
}

} // namespace MediaImage
