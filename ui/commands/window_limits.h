#pragma once

#include "entry_limits.h"
#include "limits_file.h"
#include "record_model.h"
#include "record_source.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qav1 {

// The limits the window checks its records against, read from a limits file, and how
// each record of the table stands against them. A file that cannot be used leaves the
// limits as they were. The standings are worked out when asked for and kept until the
// table is decoded anew (RecordsReplaced) or the limits change; records added while a
// capture is followed are checked as they come.
class WindowLimits : public QObject {
    Q_OBJECT

public:
    explicit WindowLimits(const RecordSource& records, QObject* parent = nullptr);

    // Reads the limits file at path and uses its limits; on a fault keeps the limits as
    // they were and returns why.
    std::optional<LimitsFileError> Load(const QString& path);

    // Reads the file loaded last again if it changed since (its size or its time of last
    // change), as Load does; nothing when it did not change or none was loaded. A changed
    // file that is refused is not read again until it changes once more.
    std::optional<LimitsFileError> ReloadIfChanged();

    // Whether limits from a file are in use.
    bool Active() const { return !path_.isEmpty(); }
    // The file they came from; empty for none.
    const QString& Path() const { return path_; }
    const LimitsTable& Table() const { return table_; }

    LimitClass ClassOf(const TelemetryRecord& record, int entry) const { return table_.Classify(record, entry); }

    // The table's records were decoded anew: every standing is worked out again.
    void RecordsReplaced();

    // How record k (1..count) stands.
    RecordStanding StandingOf(std::uint32_t k);

    // The nearest record after (step +1) or before (step -1) record from that has a red
    // value (redOnly) or any value outside; 0 when there is none.
    std::uint32_t NextRecord(std::uint32_t from, int step, bool redOnly);

    // Of records 1..count, how many have a red value and how many any value outside.
    std::uint32_t RecordsRed();
    std::uint32_t RecordsOutside();

signals:
    // The limits were loaded or replaced.
    void LimitsChanged();

private:
    // Standings for records 1..count of the table, extended as it grows.
    void CatchUp();

    const RecordSource& records_;
    LimitsTable table_;
    QString path_;
    qint64 fileSize_ = -1;
    QDateTime fileChanged_;
    std::vector<RecordStanding> standings_;  // [k - 1] for record k
    std::uint32_t red_ = 0;
    std::uint32_t outside_ = 0;
};

}  // namespace qav1
