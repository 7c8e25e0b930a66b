/*
 * Passes the moves of the record table on to WindowRecords and routes the three Show calls through
 * Take, which sets the kind and path in one step and refreshes the window's captions, its path and
 * its value boxes.
 */
#include "on_display.h"

#include "main_window.h"

namespace qav1 {

OnDisplay::OnDisplay(MainWindow& window, DecoderState& decoder)
    : window_(window), decoder_(decoder), records_(decoder.records)
{
}

void OnDisplay::BeginTableRead() { records_.HoldTable(decoder_.records); }

void OnDisplay::KeepShown() { records_.GiveBackTable(decoder_.records); }

void OnDisplay::ShowCapture(const QString& path)
{
    records_.ShowTable();
    Take(Kind::Capture, path);
}

void OnDisplay::ShowLink(const QString& recordingPath)
{
    records_.ShowTable();
    Take(Kind::Link, recordingPath);
}

void OnDisplay::ShowArchive(const QString& path, std::unique_ptr<FrameRecords> records)
{
    records_.ShowArchive(std::move(records));
    Take(Kind::Archive, path);
}

// Called only after records_ has switched to the new source's records.
void OnDisplay::Take(Kind kind, const QString& path)
{
    kind_ = kind;
    path_ = path;
    window_.ApplyCatalogueCaptions();
    window_.SetCapturePath(path);
    window_.ClearValueTexts();
}

}  // namespace qav1
