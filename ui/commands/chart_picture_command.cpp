/*
 * Each chart action reaches the chart anew through the window when it runs, so the constructor
 * only ties the context menu's two actions to Copy and SaveAs, and the picture taken is whatever
 * the chart draws at that moment.
 */
#include "chart_picture_command.h"

#include "chart_context_menu.h"
#include "entry_chart.h"
#include "main_window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

namespace qav1 {

ChartPictureCommand::ChartPictureCommand(MainWindow& window) : window_(window)
{
    ChartContextMenu* menu = window.Chart()->ContextMenu();
    connect(menu->CopyChart(), &QAction::triggered, this, &ChartPictureCommand::Copy);
    connect(menu->SaveChart(), &QAction::triggered, this, &ChartPictureCommand::SaveAs);
}

void ChartPictureCommand::Copy() { QGuiApplication::clipboard()->setImage(window_.Chart()->Picture()); }

bool ChartPictureCommand::SaveAs()
{
    EntryChart& chart = *window_.Chart();
    const ChartModel& model = chart.Model();
    // With no series on the chart the proposed file name gets an empty label; otherwise it uses
    // the first series' row label.
    const QString label = model.SeriesCount() == 0 ? QString() : model.Series(0).rows.label;
    const QString path = chooseFile_(&chart, ProposedPicturePath(chart.CapturePath(), label));
    // An empty path means the chooser was cancelled: nothing is written, and false tells the
    // caller so.
    if (path.isEmpty()) return false;
    QString error;
    if (SavePicture(chart.Picture(), path, &error)) {
        window_.ShowPassingStatus(path + QStringLiteral(" written"), path);
        return true;
    }
    QMessageBox::warning(&chart, QStringLiteral("Save chart as PNG"),
                         QStringLiteral("The chart could not be saved as %1: %2").arg(path, error));
    return false;
}

}  // namespace qav1
