#pragma once

#include "gst/gst_supply.h"

#include <QString>

namespace dorvelta::server {

class Database;

// How a business is registered for GST, as its documents need it.
struct BusinessGst {
    gst::Registration registration = gst::Registration::None;
    QString stateCode;      // empty when not known
    int hsnDigits = 4;      // the shortest HSN/SAC a regular business may print
    QString lutReference;   // the Letter of Undertaking of its exports, if any

    bool registered() const { return registration != gst::Registration::None; }
};

// 404 when there is no such business.
BusinessGst businessGst(Database &db, const QString &businessId);

} // namespace dorvelta::server
