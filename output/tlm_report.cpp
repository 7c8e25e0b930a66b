#include "tlm_report.h"

#include "derived_output_path.h"
#include "renderings.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringEncoder>

namespace qav1 {
namespace {

constexpr int kBannerRuleLength = 49;

// Column widths of a table line: label, value, unit on the left; the same on the right,
// where the unit column is narrower.
constexpr int kLabelWidth = 32;
constexpr int kValueWidth = 10;
constexpr int kLeftUnitWidth = 10;
constexpr int kRightUnitWidth = 8;
constexpr QLatin1StringView kHalfSeparator(" |  ");

QString TableLine(const TlmReportTexts& texts, int left)
{
    const int right = left + 1;
    return PadRight(texts.labels[left], kLabelWidth) + PadRight(texts.values[left], kValueWidth)
         + PadRight(texts.units[left], kLeftUnitWidth) + kHalfSeparator
         + PadRight(texts.labels[right], kLabelWidth) + PadRight(texts.values[right], kValueWidth)
         + PadRight(texts.units[right], kRightUnitWidth);
}

bool SameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    return infoA.exists() && infoB.exists() && infoA.canonicalFilePath() == infoB.canonicalFilePath();
}

}  // namespace

bool WriteTlmReport(QIODevice& device, const TlmReportTexts& texts)
{
    constexpr std::size_t kNeeded = kTlmLastIndex + 1;
    if (texts.labels.size() < kNeeded || texts.values.size() < kNeeded || texts.units.size() < kNeeded)
        return false;

    QString report;
    report.reserve(kTlmLineCount * 110);
    const auto line = [&report](const QString& text) { report += text;
        report += QLatin1StringView("\r\n"); };

    line(QStringLiteral("QAV Telemetry Decoder   ") + texts.credit);
    line(QString(kBannerRuleLength, u'='));
    line(QStringLiteral("Satellite Time: ") + texts.satelliteTime);
    line(QString());
    for (int i = 0; i < kTlmLastIndex; i += 2)
        line(TableLine(texts, i));

    QStringEncoder toSystem(QStringConverter::System);
    const QByteArray bytes = toSystem.encode(report);
    return device.write(bytes) == bytes.size();
}

QString TlmOutcome::StatusText() const
{
    switch (kind) {
    case Kind::NoInputFile:
        return QStringLiteral("no input file");
    case Kind::Written:
        return path + QLatin1StringView(" written");
    case Kind::NotWritten:
        break;
    }
    return path + QLatin1StringView(" not written: ") + reason;
}

TlmOutcome TlmReport(const QString& capturePath, const TlmReportTexts& texts)
{
    if (capturePath.isEmpty())
        return {};

    const QString path = DerivedOutputPath(capturePath, QStringLiteral(".tlm"));
    const auto notWritten = [&path](const QString& reason) {
        return TlmOutcome{.kind = TlmOutcome::Kind::NotWritten, .path = path, .reason = reason};
    };
    if (SameFile(path, capturePath))
        return notWritten(QStringLiteral("it would replace the capture file"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return notWritten(file.errorString());
    if (!WriteTlmReport(file, texts)) {
        const QString reason = file.error() == QFileDevice::NoError
                                   ? QStringLiteral("the window's texts are incomplete")
                                   : file.errorString();
        file.cancelWriting();
        return notWritten(reason);
    }
    if (!file.commit())
        return notWritten(file.errorString());
    return {.kind = TlmOutcome::Kind::Written, .path = path, .reason = {}};
}

}  // namespace qav1
