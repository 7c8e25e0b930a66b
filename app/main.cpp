// Start-up: reads the command line, creates the process-wide state, loads the main window
// with the catalogue's captions and shows it centred, then opens the capture the command
// line names, if any. Everything after that happens in the window's events.
#include "decode_run.h"
#include "file_chooser.h"
#include "main_window.h"
#include "program_commands.h"
#include "program_settings.h"
#include "qav1_version.h"
#include "render_locale.h"
#include "start_options.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QSettings>
#include <QString>

#include <cstdio>

namespace {

void NameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("qav1-telemetry-decoder"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(qav1::kVersionText));
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (qav1::AsksForHelpOrVersion(arguments)) {
        QCoreApplication core(argc, argv);
        NameTheProgram();
        QCommandLineParser parser;
        qav1::DescribeCommandLine(parser);
        return qav1::AnswerHelpOrVersion(parser, QCoreApplication::arguments());
    }

    QApplication application(argc, argv);
    NameTheProgram();
    // Docks match the running window to its launcher by this name.
    QApplication::setDesktopFileName(QStringLiteral("io.github.qav1.TelemetryDecoder"));

    QCommandLineParser parser;
    qav1::DescribeCommandLine(parser);
    parser.process(application);  // answers --help and --version, refuses unknown options
    const qav1::StartCapture start = qav1::CaptureToOpen(parser);
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(start.error), qPrintable(parser.helpText()));
        return 1;
    }

    // Lives until the program ends: the frame buffer and the record table of every run.
    qav1::DecoderState decoder;

    qav1::MainWindow window(decoder.records, qav1::RenderLocale::System());
    window.ApplyCatalogueCaptions();
    qav1::DialogFileChooser fileDialog;
    // What the window remembers from one start to the next: the limits file and the
    // window's place here, and the TNC's host and port, which "Connect to TNC…" keeps in
    // the same file.
    QSettings settings = qav1::ProgramSettings();
    qav1::ProgramCommands commands(window, decoder, fileDialog, qav1::RenderLocale::System(), &settings);
    if (const QScreen* screen = window.screen()) window.FitInto(screen->availableGeometry());
    window.KeepPlacementIn(&settings);
    window.show();
    if (!start.path.isEmpty())
        QMetaObject::invokeMethod(&commands, [&commands, &start] { commands.Open().OpenCapture(start.path); },
                                  Qt::QueuedConnection);

    return QApplication::exec();
}
