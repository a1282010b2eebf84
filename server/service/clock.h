#pragma once

#include <QDateTime>

#include <functional>

namespace dorvelta::server {

// Where the service reads the time; tests move it forward instead of sleeping.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace dorvelta::server
