/*
 * Builds and drops the windows under test. WindowTest puts a window over the test's own record
 * table, with the chart's picture and span-export commands. ProgramTest shows a window wired to a
 * new decoder state, scripted chooser and scratch folder. Teardown runs in reverse order of
 * building, so nothing goes before what was built on it.
 */
#include "window_fixtures.h"

#include "test_files.h"
#include "test_locales.h"

#include <QAction>

namespace qav1::testsupport {

void WindowTest::NewWindow()
{
    window_ = std::make_unique<MainWindow>(records_, FixedLocale());
    window_->ApplyCatalogueCaptions();
    picture_ = std::make_unique<ChartPictureCommand>(*window_);
    spanExport_ = std::make_unique<SpanExportCommand>(*window_, FixedLocale());
}

void WindowTest::EndWindow()
{
    spanExport_.reset();
    picture_.reset();
    window_.reset();
    // Emptying the table once the window is gone keeps the next test from seeing these rows.
    records_ = RecordTable();
}

void ProgramTest::StartProgram()
{
    dir_ = std::make_unique<ScratchFolder>();
    decoder_ = std::make_unique<DecoderState>();
    // A new chooser drops the answers and counts left by the previous test.
    chooser_ = ScriptedChooser();
    window_ = std::make_unique<MainWindow>(decoder_->records, FixedLocale());
    window_->ApplyCatalogueCaptions();
    commands_ = std::make_unique<ProgramCommands>(*window_, *decoder_, chooser_, FixedLocale());
    window_->show();
}

void ProgramTest::EndProgram()
{
    commands_.reset();
    window_.reset();
    decoder_.reset();
}

QString ProgramTest::WriteCapture(const QString& name, std::span<const std::uint8_t> bytes) const
{
    return dir_->Write(name, bytes);
}

void ProgramTest::Open(const QString& path)
{
    // The path is queued before the action fires, because the chooser hands out answers first in,
    // first out.
    chooser_.answers << path;
    window_->Actions().open->trigger();
}

}  // namespace qav1::testsupport
