/*
 * Handles the command line in two stages: AsksForHelpOrVersion scans the raw arguments before any
 * window exists, and AnswerHelpOrVersion then prints help or version and reports a failed write.
 * Otherwise DescribeCommandLine sets up the parser, whose positional arguments CaptureToOpen turns
 * into one absolute capture path or an error.
 */
#include "start_options.h"

#include "descriptor_device.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

namespace qav1 {

void DescribeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Decodes and browses QAV-1 beacon captures recorded with a KISS TNC."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("capture"), QStringLiteral("The capture file to open at start."),
                                 QStringLiteral("[capture]"));
}

bool AsksForHelpOrVersion(const QStringList& arguments)
{
    static const QStringList kOptions{QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-?"),
                                      QStringLiteral("-v"), QStringLiteral("--version")};
    // Index 0 is the program's name, so the scan starts at 1; an option anywhere before "--"
    // counts, e.g. {"qav1", "a.kss", "-v"} gives true but {"qav1", "--", "-v"} gives false.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--")) return false;  // the rest are file names
        if (kOptions.contains(arguments.at(i))) return true;
    }
    return false;
}

int AnswerHelpOrVersion(QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.parse(arguments)) parser.process(arguments);  // prints the error and ends the program
    const bool version = parser.isSet(QStringLiteral("version"));
    const QByteArray text = version ? (QCoreApplication::applicationName() + u' ' +
                                       QCoreApplication::applicationVersion() + u'\n')
                                          .toLocal8Bit()
                                    : parser.helpText().toLocal8Bit();
    // WriteFully gives 0 when all was written, otherwise an error number that SystemWords turns
    // into the words sent to standard error.
    const int error = WriteFully(STDOUT_FILENO, text.constData(), static_cast<std::size_t>(text.size()));
    if (error == 0) return 0;
    const QByteArray line = (QCoreApplication::applicationName() + QStringLiteral(": cannot write the ") +
                             (version ? QStringLiteral("version") : QStringLiteral("help")) + QStringLiteral(": ") +
                             QString::fromLocal8Bit(SystemWords(error)) + u'\n')
                                .toLocal8Bit();
    WriteFully(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
    return 1;
}

StartCapture CaptureToOpen(const QCommandLineParser& parser)
{
    const QStringList names = parser.positionalArguments();
    // Two names or more are refused rather than opening the first; an empty name counts as none.
    if (names.size() > 1)
        return {.path = {}, .error = QStringLiteral("Only one capture can be opened at a time.")};
    if (names.isEmpty() || names.first().isEmpty()) return {};
    // The status line and the report name the capture by its full path, as after the dialog.
    return {.path = QFileInfo(names.first()).absoluteFilePath(), .error = {}};
}

}  // namespace qav1
