#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace qav1 {

// The desktop program's command line: at most one capture to open at start, --help and
// --version (which the parser answers itself).
void DescribeCommandLine(QCommandLineParser& parser);

// Whether the arguments (the program's name first) ask for --help or --version, which
// are answered before any window, and so without a display.
bool AsksForHelpOrVersion(const QStringList& arguments);

// Answers --help or --version on standard output, as the parser's own answer reads, and
// returns the exit status: 1, with the reason on standard error, when it could not be
// written (a full disk, a closed pipe). Wrong options are refused as the parser refuses
// them.
int AnswerHelpOrVersion(QCommandLineParser& parser, const QStringList& arguments);

// What the parsed command line asks for: the capture to open (an absolute path, empty
// for none), or an error in plain words.
struct StartCapture {
    QString path;
    QString error;
};

StartCapture CaptureToOpen(const QCommandLineParser& parser);

}  // namespace qav1
