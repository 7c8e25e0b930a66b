// Start-up: creates the process-wide state, loads the main window with the catalogue's
// captions and shows it centred. Everything after that happens in the window's events.
#include "decode_run.h"
#include "file_chooser.h"
#include "main_window.h"
#include "program_commands.h"
#include "render_locale.h"

#include <QApplication>
#include <QScreen>
#include <QString>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qav1-telemetry-decoder"));

    // Lives until the program ends: the frame buffer and the record table of every run,
    // and the capture path chosen by the last "Open" (empty at start-up).
    qav1::DecoderState decoder;
    QString chosenCapturePath;

    qav1::Form1 form1(decoder.records, qav1::RenderLocale::System());
    form1.ApplyCatalogueCaptions();
    qav1::DialogFileChooser fileDialog;
    qav1::ProgramCommands commands(form1, decoder, chosenCapturePath, fileDialog, qav1::RenderLocale::System());
    if (const QScreen* screen = form1.screen()) form1.FitInto(screen->availableGeometry());
    form1.show();

    return QApplication::exec();
}
