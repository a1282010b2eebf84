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
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return picked;
    // A phone photo is stored as the sensor saw it, with a note of how to turn it. The copy we write
    // carries no such note, so the turn is applied on reading and the width judged as shown.
    reader.setAutoTransform(true);
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool turned = turn.toInt() != 0;
    const bool sideways = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return picked;
    const QSize shown = sideways ? stored.transposed() : stored;
    if (shown.width() <= maxWidth && !turned)
        return picked;
    if (shown.width() > maxWidth) {
        // Scaled while decoding, before the turn: the size asked for is the stored one.
        const QSize target(maxWidth, qMax(1, qRound(double(shown.height()) * maxWidth / shown.width())));
        reader.setScaledSize(sideways ? target.transposed() : target);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return picked;
    const QString target = QDir(workDir).filePath(QFileInfo(picked).fileName());
    QImageWriter writer(target, format);
    if (format == "jpeg" || format == "jpg")
        writer.setQuality(jpegQuality);
    return writer.write(image) ? target : picked;
}

} // namespace LogoFile
