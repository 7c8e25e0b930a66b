/*
 * Helpers shared by the tests that picture windows. DecodeWithoutExport runs a full decode with a
 * yield callback that never pauses and an export callback that writes nothing.
 * SaveScreenshotWhenAsked saves only when an environment variable names a folder, and DarkScheme
 * returns a fixed dark palette. EventGapProbe's constructor wires a zero-interval timer whose
 * every timeout records the time since the previous one. Start resets and starts it, and StopMs
 * also counts the gap still open, so Start has to come before StopMs.
 */
#include "screenshot_support.h"

#include <algorithm>

#include <QDir>
#include <QtGlobal>

namespace qav1::testsupport {

RunResult DecodeWithoutExport(DecoderState& decoder, const QString& capturePath, RawFrameStore* rawFrames)
{
    // The yield lambda always answers Continue and the export lambda returns a default
    // ExportOutcome, so the run is never paused and writes no export file.
    return DecodeRun(
        decoder, capturePath.toStdString(), [] { return YieldAnswer::Continue; },
        [](const std::string&, const RecordTable&, const ExportContext&) { return ExportOutcome{}; }, rawFrames);
}

QString SaveScreenshotWhenAsked(const QImage& picture, const QString& fileName)
{
    const QByteArray folderSetting = qgetenv("QAV1_SCREENSHOT_DIR");
    // An unset or empty variable is not an error: the empty result means nothing went wrong, so
    // runs without the folder pass silently.
    if (folderSetting.isEmpty()) return {};
    const QDir target(QString::fromLocal8Bit(folderSetting));
    // The folder is never created here; a missing one comes back as text.
    if (!target.exists()) return QStringLiteral("no folder %1").arg(target.path());
    const QString path = target.filePath(fileName);
    if (!picture.save(path)) return QStringLiteral("cannot save %1").arg(path);
    qInfo("picture saved to %s", qPrintable(path));
    return {};
}

QPalette DarkScheme()
{
    QPalette dark;
    const QColor face(53, 53, 53), base(35, 35, 35), light(230, 230, 230);
    dark.setColor(QPalette::Window, face);
    dark.setColor(QPalette::WindowText, light);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, face);
    dark.setColor(QPalette::Text, light);
    dark.setColor(QPalette::Button, face);
    dark.setColor(QPalette::ButtonText, light);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, light);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

EventGapProbe::EventGapProbe()
{
    // At interval 0 the timer fires on each turn of the event loop, so a long gap between timeouts
    // means the loop was held up that long.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Each timeout keeps the largest gap and restarts the clock: timeouts at 0, 2 and 40 ms
        // leave 38 ms.
        longestNs_ = std::max(longestNs_, sinceLast_.nsecsElapsed());
        sinceLast_.start();
    });
}

void EventGapProbe::Start()
{
    longestNs_ = 0;
    sinceLast_.start();
    timer_.start();
}

double EventGapProbe::StopMs()
{
    // The open gap counts too. With the last timeout at 10 ms and Stop at 60 ms, the result is 50
    // ms unless an earlier gap was longer; dividing by 1e6 turns ns into ms.
    longestNs_ = std::max(longestNs_, sinceLast_.nsecsElapsed());
    timer_.stop();
    return static_cast<double>(longestNs_) / 1e6;
}

}  // namespace qav1::testsupport
