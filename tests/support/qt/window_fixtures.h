#pragma once

// The fixtures of the window tests. A test class derives from one and calls its start and
// end from its own init() and cleanup() slots.

#include "main_window.h"
#include "scratch_folder.h"
#include "program_commands.h"
#include "record_model.h"
#include "scripted_chooser.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

namespace qav1::testsupport {

// The main window alone, over a record table the test fills, with the chart's commands
// ("Copy chart", "Save chart as PNG…", "Export Span…").
class WindowTest : public QObject {
protected:
    // A window over records_ as they stand, with the catalogue's captions and the fixed
    // locale; not shown yet.
    void NewWindow();

    // Drops the window and empties the records for the next test.
    void EndWindow();

    RecordTable records_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ChartPictureCommand> picture_;
    std::unique_ptr<SpanExportCommand> spanExport_;
};

// The main window with its commands, wired as the program wires them at start-up, over a
// decoder state of their own, in the fixed locale, with a scripted chooser answering the
// "Open" dialog and a temporary folder for the test's captures.
class ProgramTest : public QObject {
protected:
    // A new folder, decoder state, chooser, window and commands; the window is shown.
    void StartProgram();

    // Drops the commands, the window and the decoder state, in that order.
    void EndProgram();

    // Writes bytes as the named capture in the test's folder and returns its path.
    QString WriteCapture(const QString& name, std::span<const std::uint8_t> bytes) const;

    // "File" > "Open", the dialog answered with path.
    void Open(const QString& path);

    std::unique_ptr<ScratchFolder> dir_;
    // The path of what the window shows: a capture, a link's recording or an archive.
    QString ChosenPath() const { return commands_->Display().Path(); }

    std::unique_ptr<DecoderState> decoder_;
    ScriptedChooser chooser_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ProgramCommands> commands_;
};

}  // namespace qav1::testsupport
