#pragma once

#include <QJsonObject>
#include <QString>

namespace testsupport {

// A JSON record that several tests share, from tests/data/<name>.json ("user", "business").
// Throws when the file is missing or not one JSON object, so a typo fails the test loudly.
QJsonObject record(const QString &name);

} // namespace testsupport
