#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace dorvelta::server {

struct MultipartPart {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body. Returns false when the content type carries no
// boundary or the body is not framed by it.
bool parseMultipart(const QByteArray &contentType, const QByteArray &body,
                    QList<MultipartPart> *parts);

} // namespace dorvelta::server
