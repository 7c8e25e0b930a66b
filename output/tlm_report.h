#pragma once

#include "record_model.h"
#include "render_locale.h"

#include <QString>
#include <span>
#include <string>

class QIODevice;

namespace qav1 {

// The credit that ends the report's banner line.
inline constexpr char16_t kTlmCredit[] = u"QAV-1 ground-station tools";

// Indexes 0..147 of the window's texts stand in the report, two to a line, from the
// placeholder row 0 on: the last entry has no place in it.
inline constexpr int kTlmLastIndex = kLastEntry - 1;
inline constexpr int kTlmLineCount = 78;

// The texts the report is made of, as the window holds them. Each span is indexed by the
// window's entry index and must hold at least kTlmLastIndex + 1 texts.
struct TlmReportTexts {
    QString credit = QString::fromUtf16(kTlmCredit);
    QString satelliteTime;               // the text of value box 1
    std::span<const QString> labels;
    std::span<const QString> values;
    std::span<const QString> units;
};

// Writes the 78 lines of the report, CR LF ended, in the system's code page.
// Returns false when the device refuses the bytes.
bool WriteTlmReport(QIODevice& device, const TlmReportTexts& texts);

// What became of one "Write TLM File" command.
struct TlmOutcome {
    enum class Kind { NoInputFile, Written, NotWritten };
    Kind kind = Kind::NoInputFile;
    QString path;    // the report path; empty for NoInputFile
    QString reason;  // plain words, for NotWritten

    // The text for the status line.
    QString StatusText() const;
};

// The report's first line in the system's code page, CR LF included: it tells an earlier
// report from other files.
std::string TlmBannerLine(const QString& credit = QString::fromUtf16(kTlmCredit));

// Writes the report next to the capture (its derived ".tlm" path) through SaveFile: only an
// absent name, an empty file or an earlier report is replaced. An empty capture path
// writes nothing; neither does a report path that names the capture itself.
TlmOutcome TlmReport(const QString& capturePath, const TlmReportTexts& texts);

// The report of one record as the window shows it, made from the record and the catalogue:
// the catalogue's labels and units and the record's entry texts; without a record (none on
// display) every value text is empty.
TlmOutcome TlmReport(const QString& capturePath, const TelemetryRecord* record, const RenderLocale& locale);

}  // namespace qav1
