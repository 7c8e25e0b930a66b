#pragma once

#include "chart_picture.h"

#include <QObject>

namespace qav1 {

class MainWindow;

// The chart's pictures: "Copy chart" puts the chart as it stands on screen onto the
// clipboard; "Save chart as PNG…" asks for a file, proposing the name of the capture on
// display and the first entry's label (ProposedPicturePath), and writes the picture there
// through the safe-save path. The status line confirms it, a message box says why not.
// Made once the window is, it answers the chart's context menu.
class ChartPictureCommand : public QObject {
    Q_OBJECT

public:
    explicit ChartPictureCommand(MainWindow& window);

    void SetFileChooser(PictureFileChooser chooser) { chooseFile_ = std::move(chooser); }

    void Copy();
    // False when nothing was written.
    bool SaveAs();

private:
    MainWindow& window_;
    PictureFileChooser chooseFile_ = ChoosePictureFileInDialog;
};

}  // namespace qav1
