/*
 * Stores business logos as files in a logos folder under the media directory. sniffImage decides
 * the kind from the bytes, saveLogo writes them under a fresh name with that kind's extension, and
 * logoPath, which removeLogo uses, turns a stored name back into a path only when it has that form
 * and resolves inside the folder. prepare creates the folder that saving needs.
 */
#include "app/media_store.h"

#include "auth/tokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace dorvelta::server {

std::optional<ImageKind> sniffImage(const QByteArray &bytes)
{
    // The kind is judged from the opening bytes alone, not from any name or declared type the
    // upload came with.
    if (bytes.startsWith(QByteArray::fromHex("89504E470D0A1A0A")))
        return ImageKind{QStringLiteral("png"), "image/png"};
    if (bytes.startsWith(QByteArray::fromHex("FFD8FF")))
        return ImageKind{QStringLiteral("jpg"), "image/jpeg"};
    // The length check makes sure bytes 8 to 11 exist before they are compared.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return ImageKind{QStringLiteral("webp"), "image/webp"};
    return std::nullopt;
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
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial logo.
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
    // Only names of this shape are looked up, so no separator or extra dot can reach the path.
    static const QRegularExpression ours(QStringLiteral(R"(^[A-Za-z0-9_-]{16,64}\.(png|jpg|webp)$)"));
    if (!ours.match(fileName).hasMatch())
        return std::nullopt;
    const QString root = QFileInfo(logosDir()).canonicalFilePath();
    const QFileInfo info(QDir(logosDir()).filePath(fileName));
    const QString canonical = info.canonicalFilePath();
    // Canonical paths resolve links and are empty for missing files; requiring the logos root plus
    // a slash as prefix keeps a linked name from resolving outside the folder.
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
    // Any other name is taken as WebP, which matches only the three extensions logoPath accepts.
    return "image/webp";
}

} // namespace dorvelta::server
