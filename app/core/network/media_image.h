#pragma once

#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

// Stored files of the service (the business logo) are plain downloads: no token, not through the
// API client. Only http and https addresses are fetched; a stored path that resolves to anything
// else (file:, data:, a bare name) is never opened.
namespace MediaImage {

bool isFetchable(const QUrl &url);
// The decoded image, or a null image when the address is not fetchable, the download fails or the
// bytes are not an image. Never throws.
QCoro::Task<QImage> fetch(QUrl url);

} // namespace MediaImage
