#include "screenshot_support.h"

#include <QDir>
#include <QtGlobal>

namespace qav1::testsupport {

RunResult DecodeWithoutExport(DecoderState& decoder, const QString& capturePath, RawFrameStore* rawFrames)
{
    return DecodeRun(
        decoder, capturePath.toStdString(), [] { return YieldAnswer::Continue; },
        [](const std::string&, const RecordTable&, const ExportContext&) { return ExportOutcome{}; }, rawFrames);
}

QString SaveScreenshotWhenAsked(const QImage& picture, const QString& fileName)
{
    const QByteArray folderSetting = qgetenv("QAV1_SCREENSHOT_DIR");
    if (folderSetting.isEmpty()) return {};
    const QDir target(QString::fromLocal8Bit(folderSetting));
    if (!target.exists()) return QStringLiteral("no folder %1").arg(target.path());
    const QString path = target.filePath(fileName);
    if (!picture.save(path)) return QStringLiteral("cannot save %1").arg(path);
    qInfo("picture saved to %s", qPrintable(path));
    return {};
}

}  // namespace qav1::testsupport
