#include "features/settings/data/logo_file.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace LogoFile {

QString prepared(const QString &picked, const QString &workDir)
{
    QImageReader reader(picked);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (format.isEmpty() || !size.isValid() || size.width() <= maxWidth || !QImageWriter::supportedImageFormats().contains(format))
        return picked;
    reader.setScaledSize(QSize(maxWidth, qMax(1, qRound(double(size.height()) * maxWidth / size.width()))));
    const QImage scaled = reader.read();
    if (scaled.isNull())
        return picked;
    const QString target = QDir(workDir).filePath(QFileInfo(picked).fileName());
    QImageWriter writer(target, format);
    if (format == "jpeg" || format == "jpg")
        writer.setQuality(jpegQuality);
    return writer.write(scaled) ? target : picked;
}

} // namespace LogoFile
