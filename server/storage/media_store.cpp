#include "storage/media_store.h"

#include "auth/tokens.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace dorvelta::server {

namespace {

// Whether the bytes stop where the image does. Anything after the end (an archive or a
// page glued to a valid image) would be served to whoever downloads the logo.
bool endsWithTheImage(const ImageKind &kind, const QByteArray &bytes)
{
    if (kind.extension == QLatin1String("png"))
        return bytes.endsWith(QByteArray::fromHex("0000000049454E44AE426082")); // the IEND chunk
    if (kind.extension == QLatin1String("jpg"))
        return bytes.endsWith(QByteArray::fromHex("FFD9")); // end of image
    // WebP: the RIFF header counts every byte after its first eight.
    const auto *size = reinterpret_cast<const uchar *>(bytes.constData() + 4);
    return qFromLittleEndian<quint32>(size) == quint64(bytes.size()) - 8;
}

} // namespace

std::optional<ImageKind> sniffImage(const QByteArray &bytes)
{
    std::optional<ImageKind> kind;
    if (bytes.startsWith(QByteArray::fromHex("89504E470D0A1A0A")))
        kind = ImageKind{QStringLiteral("png"), "image/png"};
    else if (bytes.startsWith(QByteArray::fromHex("FFD8FF")))
        kind = ImageKind{QStringLiteral("jpg"), "image/jpeg"};
    else if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        kind = ImageKind{QStringLiteral("webp"), "image/webp"};
    if (!kind || !endsWithTheImage(*kind, bytes))
        return std::nullopt;
    // The first bytes only say what the file claims to be; it is stored only if it decodes
    // as that. QImageReader's allocation limit refuses images that would unpack too large.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind->extension == QLatin1String("jpg") ? "jpeg" : kind->extension.toLatin1());
    reader.setDecideFormatFromContent(false);
    if (reader.read().isNull())
        return std::nullopt;
    return kind;
}

MediaStore::MediaStore(QString mediaDir)
    : m_mediaDir(std::move(mediaDir))
{
}

QString MediaStore::logosDir() const
{
    return QDir(m_mediaDir).filePath(QStringLiteral("logos"));
}

bool MediaStore::prepare(QString *error)
{
    if (QDir().mkpath(logosDir()))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the media folder %1").arg(logosDir());
    return false;
}

QString MediaStore::saveLogo(const QByteArray &bytes, const ImageKind &kind)
{
    const QString fileName = newToken() + u'.' + kind.extension;
    QSaveFile file(QDir(logosDir()).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("could not store the logo: " + file.errorString().toStdString());
    return fileName;
}

void MediaStore::removeLogo(const QString &fileName)
{
    if (const auto path = logoPath(fileName))
        QFile::remove(*path);
}

std::optional<QString> MediaStore::logoPath(const QString &fileName) const
{
    static const QRegularExpression ours(QStringLiteral(R"(^[A-Za-z0-9_-]{16,64}\.(png|jpg|webp)$)"));
    if (!ours.match(fileName).hasMatch())
        return std::nullopt;
    const QString root = QFileInfo(logosDir()).canonicalFilePath();
    const QFileInfo info(QDir(logosDir()).filePath(fileName));
    const QString canonical = info.canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + u'/') || !info.isFile())
        return std::nullopt;
    return canonical;
}

QByteArray MediaStore::mimeTypeOf(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".png")))
        return "image/png";
    if (fileName.endsWith(QLatin1String(".jpg")))
        return "image/jpeg";
    return "image/webp";
}

} // namespace dorvelta::server
