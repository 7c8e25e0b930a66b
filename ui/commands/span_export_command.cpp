/*
 * Exports the chart's span. Run asks chooseFile_ for a path, a form and whether only charted
 * entries count, then selects every row in view (and the charted entries when asked). It hands
 * that selection, with the window's records, to SaveSpan, and reports the outcome on the status
 * line or in a warning box.
 */
#include "span_export_command.h"

#include "chart_context_menu.h"
#include "entry_chart.h"
#include "main_window.h"
#include "path_bytes.h"

#include <QAction>
#include <QMessageBox>

namespace qav1 {

SpanExportCommand::SpanExportCommand(MainWindow& window, RenderLocale locale)
    : window_(window), locale_(std::move(locale))
{
    // The command answers only the chart context menu's Export Span action, so the chart and its
    // menu must exist before this is constructed.
    connect(window.Chart()->ContextMenu()->ExportSpan(), &QAction::triggered, this, &SpanExportCommand::Run);
}

bool SpanExportCommand::Run()
{
    const ChartModel& model = window_.Chart()->Model();
    const SpanFileChoice choice = chooseFile_(&window_, ProposedSpanPath(window_.Chart()->CapturePath()));
    if (choice.path.isEmpty()) return false;
    SpanSelection selection;
    for (const int row : model.RowsInView()) selection.records.push_back(static_cast<std::uint32_t>(row));
    if (choice.chartedOnly) selection.entries = model.ChartedEntries();
    const SaveOutcome saved = SaveSpan(LocalPathBytes(choice.path), window_.Records(), selection, choice.format, locale_);
    if (saved.Saved()) {
        window_.ShowPassingStatus(choice.path + QStringLiteral(" written"), choice.path);
        return true;
    }
    QMessageBox::warning(&window_, QStringLiteral("Export Span"),
                         QStringLiteral("The span could not be saved as %1: %2")
                             .arg(choice.path, QString::fromLocal8Bit(saved.reason.data(), qsizetype(saved.reason.size()))));
    return false;
}

}  // namespace qav1
