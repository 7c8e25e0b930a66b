/*
 * Runs the "Export Span" save dialog and turns the user's pick into a path, a format and whether
 * only charted entries are exported. The dialog's filters are built in kFilters order, so a
 * filter's position in that list is its row in the table. The default suffix follows whichever
 * filter is selected, and the filter selected when the dialog closes decides the choice returned.
 */
#include "span_file.h"

#include "derived_output_path.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <array>

namespace qav1 {

namespace {

struct SpanFilter {
    const char* name;
    ExportFormat format;
    bool chartedOnly;
};

constexpr std::array<SpanFilter, 4> kFilters = {{
    {"CSV, all entries (*.csv)", ExportFormat::Csv, false},
    {"CSV, charted entries (*.csv)", ExportFormat::Csv, true},
    {"JSON Lines, all entries (*.jsonl)", ExportFormat::JsonLines, false},
    {"JSON Lines, charted entries (*.jsonl)", ExportFormat::JsonLines, true},
}};

// The format's extension without its dot.
QString SuffixOf(ExportFormat format) { return QString::fromLatin1(RowOf(format).extension.substr(1)); }

}  // namespace

SpanFileChoice ChooseSpanFileInDialog(QWidget* parent, const QString& proposedPath)
{
    QFileDialog dialog(parent, QStringLiteral("Export Span"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const SpanFilter& filter : kFilters) filters << QString::fromLatin1(filter.name);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(SuffixOf(ExportFormat::Csv));
    // The chosen filter text is looked up in the same list built from kFilters, so its index is
    // the table row; e.g. picking the third filter makes "jsonl" the suffix added to a name typed
    // without one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& chosen) {
        dialog.setDefaultSuffix(SuffixOf(kFilters.at(static_cast<std::size_t>(filters.indexOf(chosen))).format));
    });
    const QFileInfo proposal(proposedPath);
    if (proposal.isAbsolute()) dialog.setDirectory(proposal.absolutePath());
    dialog.selectFile(proposal.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // A selected filter not found in the list gives -1, which std::max turns into row 0: CSV with
    // all entries.
    const qsizetype index = std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0);
    const SpanFilter& filter = kFilters.at(static_cast<std::size_t>(index));
    return {.path = dialog.selectedFiles().constFirst(), .format = filter.format, .chartedOnly = filter.chartedOnly};
}

QString ProposedSpanPath(const QString& capturePath)
{
    if (capturePath.isEmpty()) return QStringLiteral("span.csv");
    return DerivedOutputPath(capturePath, QStringLiteral("-span.csv"));
}

}  // namespace qav1
