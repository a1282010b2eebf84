#pragma once

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

// Fetches the business logo for printed documents. One network manager with a disk cache serves the
// whole run, so a logo is downloaded once and then read from the cache while it stays valid.
namespace LogoLoader {
// The image at `address` (http or https only, fetched without credentials); a null image for an empty
// or other address, a failed or slow fetch, or bytes that are no image. Never throws.
QCoro::Task<QImage> load(QString address);
} // namespace LogoLoader
