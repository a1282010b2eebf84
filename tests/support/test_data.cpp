/*
 * Reads `<name>.json` from the directory that DORVELTA_TEST_DATA_DIR fixes at build time. It
 * returns the top-level object, and throws std::runtime_error when the file cannot be opened or
 * does not hold one object.
 */
#include "support/test_data.h"

#include <QFile>
#include <QJsonDocument>

#include <stdexcept>

namespace testsupport {

QJsonObject record(const QString &name)
{
    QFile file(QStringLiteral(DORVELTA_TEST_DATA_DIR "/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no test record " + name.toStdString());
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        throw std::runtime_error("test record " + name.toStdString() + " is not a JSON object");
    return doc.object();
}

} // namespace testsupport
