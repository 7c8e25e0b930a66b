#pragma once

// What "Follow Capture" and "Connect to TNC…" share: a record table that grows while the
// window shows it. Each command only says where its bytes come from (a followed capture, a
// link); this front-end keeps the rest.

#include "decode_run.h"
#include "event_pacer.h"
#include "on_display.h"
#include "render_locale.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace qav1 {

class MainWindow;

// The table on display as it grows: each read of new bytes runs with the window marked as
// reading and its events let in between steps (the pacer); the records it added extend the
// counter, the navigator and the chart, whose view stays as the user left it, and the
// window moves to the newest record only when it showed the last one. The export next to
// the capture is rewritten at most every export interval while records arrive (WriteWhenDue)
// and once more at the end (WriteExport). A stop asked for during a read (AskStop) waits
// for the read to return.
class GrowingTable : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kExportInterval{5000};

    // Whether a stop asked for during a read cuts that read short at its next step.
    enum class StopCuts { Read, Nothing };

    GrowingTable(MainWindow& window, const RecordTable& table, OnDisplay& display, RenderLocale locale,
                 StopCuts stopCuts);

    // Marks the window, and this table, as reading for as long as it lives.
    class Reading {
    public:
        explicit Reading(GrowingTable& table) : own_(table.reading_), window_(table.display_) {}

    private:
        ReadingMark own_;
        OnDisplay::Reading window_;
    };

    // The table begins to grow: no export pending, none asked for, the export clock from now.
    void Begin();

    // read(yield) reads the new bytes into the table, letting the window in through yield
    // (paced) or not at all (for the last read of an ending); then shows what it added.
    enum class Pace { Paced, AtOnce };
    void Read(const std::function<void(const YieldToWindow&)>& read, Pace pace = Pace::Paced);

    bool IsReading() const { return reading_; }
    // An end came through the events of a read: the read's owner ends once it returns.
    void AskStop() { stopAsked_ = true; }
    bool StopAsked() const { return stopAsked_; }

    // Rewrites the export of capturePath when records arrived and the interval has passed.
    void WriteWhenDue(const std::string& capturePath, const QString& pathText);
    // Rewrites it now; a failure goes to the status line.
    void WriteExport(const std::string& capturePath, const QString& pathText);

    EventPacer& Pacer() { return pacer_; }
    void SetExportInterval(std::chrono::milliseconds interval) { exportInterval_ = interval; }
    int ExportsWritten() const { return exportsWritten_; }

signals:
    // A read added records to the table.
    void RecordsAdded();

private:
    YieldAnswer Yield();
    void ShowAdded(std::uint32_t before, bool wasOnLast);

    MainWindow& window_;
    const RecordTable& table_;
    OnDisplay& display_;
    RenderLocale locale_;
    StopCuts stopCuts_;
    EventPacer pacer_;  // lets the window in while a large growth is read
    QElapsedTimer sinceExport_;
    std::chrono::milliseconds exportInterval_ = kExportInterval;
    bool exportPending_ = false;
    bool reading_ = false;    // a read is between two steps
    bool stopAsked_ = false;  // an end came through the events of a read
    int exportsWritten_ = 0;
};

}  // namespace qav1
