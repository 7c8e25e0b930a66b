/*
 * Keeps a loaded limits table and a lazily grown list of each record's standing against it. Load
 * reads the file and resets the standings, and ReloadIfChanged reloads only when the file's size
 * or time moved. Every query first calls CatchUp, which judges the records added since the last
 * call and keeps the red and outside counts in step.
 */
#include "window_limits.h"

#include "path_bytes.h"

#include <QFileInfo>

namespace qav1 {

WindowLimits::WindowLimits(const RecordSource& records, QObject* parent) : QObject(parent), records_(records) {}

std::optional<LimitsFileError> WindowLimits::Load(const QString& path)
{
    const QFileInfo file(path);
    // Size and time are taken before the read: a change during it is read again later.
    const qint64 size = file.size();
    const QDateTime changed = file.lastModified();
    auto read = ReadLimitsFile(LocalPathBytes(path));
    if (auto* error = std::get_if<LimitsFileError>(&read)) {
        error->fileName = path.toStdString();
        return *error;
    }
    table_ = std::move(std::get<LimitsTable>(read));
    path_ = path;
    fileSize_ = size;
    fileChanged_ = changed;
    RecordsReplaced();
    emit LimitsChanged();
    return std::nullopt;
}

std::optional<LimitsFileError> WindowLimits::ReloadIfChanged()
{
    if (!Active()) return std::nullopt;
    const QFileInfo file(path_);
    // A vanished file counts as changed, so Load is tried and its error returned.
    if (file.exists() && file.size() == fileSize_ && file.lastModified() == fileChanged_) return std::nullopt;
    auto error = Load(path_);
    // Storing the new size and time means later calls return nothing until the file changes again.
    if (error) {
        // This version of the file has been judged: the limits stay as they were.
        fileSize_ = file.size();
        fileChanged_ = file.lastModified();
    }
    return error;
}

void WindowLimits::RecordsReplaced()
{
    standings_.clear();
    red_ = 0;
    outside_ = 0;
}

void WindowLimits::CatchUp()
{
    const std::uint32_t count = records_.Count();
    // A table that shrank was decoded anew without notice (a cancelled run): start over.
    if (count < standings_.size()) RecordsReplaced();
    standings_.reserve(count);
    TelemetryRecord scratch;
    // Records are numbered from 1, so standing k sits at index k-1; e.g. with 3 judged and 5
    // records, k runs over 4 and 5.
    for (auto k = static_cast<std::uint32_t>(standings_.size()) + 1; k <= count; ++k) {
        const RecordStanding standing = qav1::StandingOf(table_, records_.Record(k, scratch));
        standings_.push_back(standing);
        red_ += standing == RecordStanding::Red ? 1 : 0;
        outside_ += standing != RecordStanding::Inside ? 1 : 0;
    }
}

RecordStanding WindowLimits::StandingOf(std::uint32_t k)
{
    CatchUp();
    // A k out of range, 0 included, reads as Inside.
    return k >= 1 && k <= standings_.size() ? standings_[k - 1] : RecordStanding::Inside;
}

std::uint32_t WindowLimits::NextRecord(std::uint32_t from, int step, bool redOnly)
{
    CatchUp();
    const auto count = static_cast<std::int64_t>(standings_.size());
    // Walks from the record after (or, for a negative step, before) from, stopping at either end,
    // e.g. from 5 with step -1 it looks at 4, 3, 2, 1; 0 means none found, as records start at 1.
    for (std::int64_t k = static_cast<std::int64_t>(from) + step; k >= 1 && k <= count; k += step) {
        const RecordStanding standing = standings_[static_cast<std::size_t>(k - 1)];
        if (standing == RecordStanding::Red || (!redOnly && standing == RecordStanding::Yellow)) {
            return static_cast<std::uint32_t>(k);
        }
    }
    return 0;
}

std::uint32_t WindowLimits::RecordsRed()
{
    CatchUp();
    return red_;
}

std::uint32_t WindowLimits::RecordsOutside()
{
    CatchUp();
    return outside_;
}

}  // namespace qav1
