#pragma once

#include "render_locale.h"
#include "span_file.h"

#include <QObject>

namespace qav1 {

class MainWindow;

// "Export Span…": asks where, in which form and with which entries, and writes the records
// of the chart's span (ChartModel::RowsInView) there through the safe-save path, proposing
// a name after the capture on display (ProposedSpanPath). The status line confirms it, a
// message box says why not. Made once the window is, it answers the chart's context menu.
class SpanExportCommand : public QObject {
    Q_OBJECT

public:
    SpanExportCommand(MainWindow& window, RenderLocale locale);

    void SetFileChooser(SpanFileChooser chooser) { chooseFile_ = std::move(chooser); }

    // False when nothing was written.
    bool Run();

private:
    MainWindow& window_;
    const RenderLocale locale_;
    SpanFileChooser chooseFile_ = ChooseSpanFileInDialog;
};

}  // namespace qav1
