#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace dorvelta::server {

struct ImageKind {
    QString extension;
    QByteArray mimeType;
};

// Recognises PNG, JPEG and WebP by their first bytes, then accepts them only if they
// decode as that format and end where the image ends; the name and the declared type of
// an upload are not trusted.
std::optional<ImageKind> sniffImage(const QByteArray &bytes);

// Stored logos under <data>/media/logos, each under a fresh random name. Lookups accept
// only names of the form we write, and the resolved file must lie inside the folder.
class MediaStore
{
public:
    explicit MediaStore(QString mediaDir);

    bool prepare(QString *error);
    // Returns the file name it stored the bytes under.
    QString saveLogo(const QByteArray &bytes, const ImageKind &kind);
    void removeLogo(const QString &fileName);
    std::optional<QString> logoPath(const QString &fileName) const;

    static QString publicPath(const QString &fileName) { return QStringLiteral("/media/logos/") + fileName; }
    static QByteArray mimeTypeOf(const QString &fileName);

private:
    QString logosDir() const;

    QString m_mediaDir;
};

} // namespace dorvelta::server
