#pragma once

#include <QList>
#include <QString>

// A currency the business can bill in: its ISO 4217 code and the name shown beside it.
struct Currency {
    QString code;
    QString name;
};

namespace currencies {
// The forty currencies offered, most used by our users first.
const QList<Currency> &all();
// "INR — Indian Rupee"; a code that is not in the list shows alone.
QString display(const QString &code);
} // namespace currencies
