#pragma once

#include "span_export.h"

#include <QString>

#include <functional>

class QWidget;

namespace qav1 {

// Where and how the user wants the span on view exported; an empty path: cancelled.
struct SpanFileChoice {
    QString path;
    ExportFormat format = ExportFormat::Csv;
    bool chartedOnly = false;  // only the charted entries, not all
};

// Asks the user, starting from a proposed path; tests put a chooser of their own in its
// place.
using SpanFileChooser = std::function<SpanFileChoice(QWidget* parent, const QString& proposedPath)>;

// The save dialog "Export Span": its file types choose the form and the entries: "CSV, all
// entries", "CSV, charted entries", "JSON Lines, all entries", "JSON Lines, charted
// entries"; ".csv" or ".jsonl" is added to a name without it.
SpanFileChoice ChooseSpanFileInDialog(QWidget* parent, const QString& proposedPath);

// "<capture base name>-span.csv" in the capture's folder, e.g. /data/pass1-span.csv for
// /data/pass1.kss; "span.csv" without a capture.
QString ProposedSpanPath(const QString& capturePath);

}  // namespace qav1
