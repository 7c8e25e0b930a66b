/*
 * Builds the telemetry report as a text file with these lines in order: a banner line, a rule of
 * '=' signs, the satellite time, a blank line, and then the entry table with two entries on each
 * line. The report is encoded in the system code page, and every line ends in CR LF. TlmReport
 * derives the ".tlm" path from the capture path. It hands SaveFile a request and a writer callback
 * that runs WriteTlmReport, then turns the save's outcome into a TlmOutcome for the status line.
 * The record overload fills label, value and unit arrays from the entry catalogue and the record,
 * then calls the texts overload. TlmBannerLine gives the bytes of the report's first line to the
 * save request.
 */
#include "tlm_report.h"

#include "derived_output_path.h"
#include "entry_catalogue.h"
#include "renderings.h"

#include "path_bytes.h"
#include "safe_save.h"

#include <QFile>
#include <QIODevice>
#include <QStringEncoder>

#include <array>

namespace qav1 {
namespace {

constexpr int kBannerRuleLength = 49;

// Column widths of a table line: label, value, unit on the left; the same on the right,
// where the unit column is narrower.
constexpr int kLabelWidth = 32;
constexpr int kValueWidth = 10;
constexpr int kLeftUnitWidth = 10;
constexpr int kRightUnitWidth = 8;
// With these widths a left half is 32 + 10 + 10 = 52 characters, the separator 4 and a right half
// 32 + 10 + 8 = 50, so a line whose texts fit their columns is 106 characters.
constexpr QLatin1StringView kHalfSeparator(" |  ");

// Puts entry left and the entry after it on one line; the caller keeps left + 1 within the spans,
// as no bounds check is made here.
QString TableLine(const TlmReportTexts& texts, int left)
{
    const int right = left + 1;
    return PadRight(texts.labels[left], kLabelWidth) + PadRight(texts.values[left], kValueWidth)
         + PadRight(texts.units[left], kLeftUnitWidth) + kHalfSeparator
         + PadRight(texts.labels[right], kLabelWidth) + PadRight(texts.values[right], kValueWidth)
         + PadRight(texts.units[right], kRightUnitWidth);
}

QString BannerText(const QString& credit)
{
    return QStringLiteral("QAV Telemetry Decoder   ") + credit;
}

}  // namespace

bool WriteTlmReport(QIODevice& device, const TlmReportTexts& texts)
{
    // The table reads up to index kTlmLastIndex, so shorter spans return false before any byte
    // reaches the device.
    constexpr std::size_t kNeeded = kTlmLastIndex + 1;
    if (texts.labels.size() < kNeeded || texts.values.size() < kNeeded || texts.units.size() < kNeeded)
        return false;

    QString report;
    // Reserves about 110 characters per line up front so that the appends below seldom reallocate.
    report.reserve(kTlmLineCount * 110);
    const auto line = [&report](const QString& text) { report += text;
        report += QLatin1StringView("\r\n"); };

    line(BannerText(texts.credit));
    line(QString(kBannerRuleLength, u'='));
    line(QStringLiteral("Satellite Time: ") + texts.satelliteTime);
    line(QString());
    // i steps by two and stays below kTlmLastIndex, so the right index i + 1 is at most
    // kTlmLastIndex; if that is 147, the pairs run 0/1 to 146/147, giving 74 table lines after the
    // four header lines, 78 in all.
    for (int i = 0; i < kTlmLastIndex; i += 2)
        line(TableLine(texts, i));

    // The report is encoded in one pass with the same encoder and line end that TlmBannerLine
    // uses, so its first line's bytes equal that function's result for the same credit.
    QStringEncoder toSystem(QStringConverter::System);
    const QByteArray bytes = toSystem.encode(report);
    // A short write counts as failure, just like a refused one.
    return device.write(bytes) == bytes.size();
}

QString TlmOutcome::StatusText() const
{
    // NotWritten leaves the switch so that its text, with the reason, is built after it.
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

std::string TlmBannerLine(const QString& credit)
{
    QStringEncoder toSystem(QStringConverter::System);
    const QByteArray bytes = toSystem.encode(BannerText(credit) + QLatin1StringView("\r\n"));
    return bytes.toStdString();
}

TlmOutcome TlmReport(const QString& capturePath, const TlmReportTexts& texts)
{
    // An empty capture path gives the default outcome: NoInputFile with an empty path.
    if (capturePath.isEmpty())
        return {};

    const std::string capture = LocalPathBytes(capturePath);
    const std::string path = DerivedOutputPath(capture, ".tlm");
    SaveRequest request;
    request.path = path;
    request.derivedName = true;
    request.ownFirstLines = {TlmBannerLine(texts.credit)};
    request.what = "report";
    request.capturePath = capture;
    const SaveOutcome saved = SaveFile(
        request,
        [&texts](QIODevice& device, std::string& whyNot) {
            if (WriteTlmReport(device, texts)) return WriteEnd::Finished;
            // A failed write whose device reports no error of its own (empty or Qt's "Unknown
            // error") is taken to be the span check in WriteTlmReport, and whyNot names the texts;
            // otherwise whyNot is left as it is.
            if (device.errorString().isEmpty() || device.errorString() == QLatin1StringView("Unknown error"))
                whyNot = "the window's texts are incomplete";
            return WriteEnd::Failed;
        });
    // The byte path is decoded back to a QString for display in the status text.
    const QString shownPath = QFile::decodeName(QByteArray::fromStdString(path));
    if (!saved.Saved())
        return {.kind = TlmOutcome::Kind::NotWritten, .path = shownPath,
                .reason = QString::fromLocal8Bit(saved.reason.data(), static_cast<qsizetype>(saved.reason.size()))};
    return {.kind = TlmOutcome::Kind::Written, .path = shownPath, .reason = {}};
}

TlmOutcome TlmReport(const QString& capturePath, const TelemetryRecord* record, const RenderLocale& locale)
{
    constexpr std::size_t kIndexes = kTlmLastIndex + 1;
    std::array<QString, kIndexes> labels;
    std::array<QString, kIndexes> values;
    std::array<QString, kIndexes> units;
    const auto& catalogue = EntryCatalogue();
    const auto text = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    // Index 0 belongs to no entry: its half-line stays blank.
    for (std::size_t i = 1; i < kIndexes; ++i) {
        // Labels and units come from the catalogue even without a record, so a report with nothing
        // on display still carries the table's labels and units.
        labels[i] = text(catalogue.at(i).label);
        units[i] = text(catalogue.at(i).unit);
        if (record != nullptr) values[i] = EntryText(*record, static_cast<int>(i), locale);
    }
    // The spans point into the local arrays, which live until this call returns, and the report is
    // written from them within it.
    return TlmReport(capturePath,
                     {.satelliteTime = values[kFirstEntry], .labels = labels, .values = values, .units = units});
}

}  // namespace qav1
