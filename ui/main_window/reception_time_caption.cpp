/*
 * Builds the caption for a record's reception time: empty with no record, a fixed phrase without a
 * timestamp, else "Received " and the formatted time.
 */
#include "reception_time_caption.h"

#include "reception_time_text.h"

namespace qav1 {

QString ReceptionTimeCaption(const TelemetryRecord* record)
{
    if (record == nullptr) return {};
    if (!record->hasReceptionTime) return QStringLiteral("no reception time");
    return QStringLiteral("Received ") + QString::fromStdString(ReceptionTimeText(record->receptionMs));
}

}  // namespace qav1
