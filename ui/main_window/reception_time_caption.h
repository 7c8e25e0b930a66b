#pragma once

#include "record_model.h"

#include <QString>

namespace qav1 {

// How the windows name a record's reception time: "Received 2023-05-03T07:38:56.077Z"
// (UTC), "no reception time" for a record heard without a timestamp frame before it, and
// nothing where no record is shown (nullptr).
QString ReceptionTimeCaption(const TelemetryRecord* record);

}  // namespace qav1
