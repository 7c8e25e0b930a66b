#pragma once

#include "decode_run.h"
#include "reading_mark.h"
#include "window_records.h"

#include <QString>

#include <memory>

namespace qav1 {

class MainWindow;

// What the window shows: nothing yet, a capture, a live link or an archive, with its path,
// its records, and whether the window is reading (a capture, a link's arrival, an archive
// or an import). The one owner of these: commands ask it, and only it changes them.
//
// A new source takes the display in one step (ShowCapture, ShowLink, ShowArchive), once it
// has something to show. Until then the source before stays whole on display, records,
// path and status line alike: a capture read into the table sets the table's records
// aside first (BeginTableRead) and gives them back when it has nothing to show
// (KeepShown).
class OnDisplay {
public:
    enum class Kind { Nothing, Capture, Link, Archive };

    // Marks the window as reading for as long as it lives (see ReadingMark).
    class Reading {
    public:
        explicit Reading(OnDisplay& display) : mark_(display.reading_) {}

    private:
        ReadingMark mark_;
    };

    OnDisplay(MainWindow& window, DecoderState& decoder);

    Kind What() const { return kind_; }
    bool Shows(Kind kind) const { return kind_ == kind; }
    // The capture's, the link's recording's or the archive's path; empty for nothing.
    const QString& Path() const { return path_; }
    bool IsReading() const { return reading_; }

    WindowRecords& Records() { return records_; }
    const WindowRecords& Records() const { return records_; }

    // A capture is about to be read into the table: the table's records on display stay
    // on display, set aside, until ShowCapture or KeepShown.
    void BeginTableRead();
    // The source being read had nothing to show: the records set aside are the table's
    // again, and the source before stays as it was.
    void KeepShown();

    // The one step in which a source takes the display: its records are shown from now
    // on, its path is the window's, the value boxes are emptied for it. The command then
    // presents its records (MainWindow::ShowDecodedCapture).
    void ShowCapture(const QString& path);
    void ShowLink(const QString& recordingPath);
    void ShowArchive(const QString& path, std::unique_ptr<FrameRecords> records);

    // A cancelled "Open" dialog: the records stay on display, but their path is
    // forgotten, so that nothing is written next to it.
    void ForgetPath() { path_.clear(); }

private:
    void Take(Kind kind, const QString& path);

    MainWindow& window_;
    DecoderState& decoder_;
    WindowRecords records_;
    Kind kind_ = Kind::Nothing;
    QString path_;
    bool reading_ = false;
};

}  // namespace qav1
