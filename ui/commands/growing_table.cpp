/*
 * Runs each read of new bytes with the window and this table marked as reading, then shows any
 * records it added and marks the export pending. WriteWhenDue and WriteExport rewrite the export
 * on a clock that Begin and each write restart. A stop asked for during a read cuts it short only
 * when the table was made with StopCuts::Read, through Yield answering Abandon.
 */
#include "growing_table.h"

#include "csv_export.h"
#include "main_window.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace qav1 {

GrowingTable::GrowingTable(MainWindow& window, const RecordTable& table, OnDisplay& display, RenderLocale locale,
                           StopCuts stopCuts)
    : window_(window), table_(table), display_(display), locale_(std::move(locale)), stopCuts_(stopCuts)
{
}

void GrowingTable::Begin()
{
    exportPending_ = false;
    stopAsked_ = false;
    sinceExport_.start();
}

YieldAnswer GrowingTable::Yield()
{
    // stopAsked_ is checked both before and after the pacer, because the pacer lets window events
    // in and one of them may call AskStop; the second check answers Abandon at once instead of one
    // step later.
    const bool cut = stopCuts_ == StopCuts::Read;
    if (cut && stopAsked_) return YieldAnswer::Abandon;
    const YieldAnswer answer = pacer_.Yield();
    return cut && stopAsked_ ? YieldAnswer::Abandon : answer;
}

void GrowingTable::Read(const std::function<void(const YieldToWindow&)>& read, Pace pace)
{
    const std::uint32_t before = table_.Count();
    // Whether the window shows the last record, or none: it then moves on to the newest.
    const QScrollBar& navigator = *window_.Navigator();
    // Taken before the read. With 10 records and the navigator at 10, new records move it to the
    // newest; at 7 it stays at 7.
    const bool wasOnLast = before == 0 || navigator.value() >= navigator.maximum();
    {
        // The reading mark is gone once this block closes, so the added records are shown with the
        // window no longer marked as reading.
        const Reading reading(*this);
        if (pace == Pace::Paced) {
            pacer_.Start();
            read([this] { return Yield(); });
        } else {
            read({});
        }
    }
    if (table_.Count() > before) {
        ShowAdded(before, wasOnLast);
        exportPending_ = true;
    }
}

void GrowingTable::ShowAdded(std::uint32_t before, bool wasOnLast)
{
    emit RecordsAdded();
    // Clamped because the scroll bar takes int; a table past INT_MAX records ends at INT_MAX.
    const int count = static_cast<int>(std::min<std::uint32_t>(table_.Count(), INT_MAX));
    QScrollBar& navigator = *window_.Navigator();
    navigator.setEnabled(true);
    // Records are numbered from 1, so the minimum is set only when the first records arrive.
    if (before == 0) navigator.setMinimum(1);
    navigator.setMaximum(count);
    // When the navigator already stands on count, setValue would change nothing, so the counter is
    // written directly instead.
    if (wasOnLast && navigator.value() != count) {
        navigator.setValue(count);  // shows the record and writes the counter
    } else {
        window_.WriteCounter(navigator.value());
    }
    window_.ExtendPlot();
}

void GrowingTable::WriteWhenDue(const std::string& capturePath, const QString& pathText)
{
    if (exportPending_ && std::chrono::milliseconds(sinceExport_.elapsed()) >= exportInterval_)
        WriteExport(capturePath, pathText);
}

void GrowingTable::WriteExport(const std::string& capturePath, const QString& pathText)
{
    const ExportOutcome outcome = CsvExport(capturePath, table_, locale_);
    // Counted and the clock restarted even when the write fails, so a failing export is tried
    // again only after another interval.
    ++exportsWritten_;
    exportPending_ = false;
    sinceExport_.start();
    if (!outcome.written) {
        window_.SetStatusText(pathText + QStringLiteral("    (CSV export not written: ") +
                              QString::fromLocal8Bit(outcome.reason.c_str()) + QStringLiteral(")"));
    }
}

}  // namespace qav1
