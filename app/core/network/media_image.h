#pragma once

#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

// Stored files of the service (the business logo, shown in Settings and drawn on every PDF) are plain
// downloads: no token, not through the API client. Only http and https addresses are fetched; a
// stored path that resolves to anything else (file:, data:, a bare name) is never opened.
//
// One network manager with a disk cache serves the whole run, so a logo is downloaded once and then
// read from the cache while it stays valid. A new upload is told apart by its address (Settings adds
// a version to it).
namespace MediaImage {

bool isFetchable(const QUrl &url);
// The decoded image, or a null image when the address is not fetchable, the download fails, answers
// with a status outside 200-299 or takes too long, or the bytes are not an image. Never throws.
QCoro::Task<QImage> fetch(QUrl url);

} // namespace MediaImage
