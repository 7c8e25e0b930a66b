#include "window_fixtures.h"

#include "test_files.h"
#include "test_locales.h"

#include <QAction>

namespace qav1::testsupport {

void WindowTest::NewWindow()
{
    window_ = std::make_unique<MainWindow>(records_, FixedLocale());
    window_->ApplyCatalogueCaptions();
}

void WindowTest::EndWindow()
{
    window_.reset();
    records_ = RecordTable();
}

void ProgramTest::StartProgram()
{
    dir_ = std::make_unique<QTemporaryDir>();
    decoder_ = std::make_unique<DecoderState>();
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
    const QString path = dir_->filePath(name);
    if (!WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
    return path;
}

void ProgramTest::Open(const QString& path)
{
    chooser_.answers << path;
    window_->Actions().open->trigger();
}

}  // namespace qav1::testsupport
