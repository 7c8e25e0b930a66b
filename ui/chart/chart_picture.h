#pragma once

#include <QString>

#include <functional>

class QImage;
class QWidget;

namespace qav1 {

// Asks the user where to save the chart's picture, starting from a proposed path; the
// empty text when the user cancels. Tests put a chooser of their own in its place.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& proposedPath)>;

// The save dialog: "Save chart as PNG", PNG files, ".png" added to a name without it.
QString ChoosePictureFileInDialog(QWidget* parent, const QString& proposedPath);

// "<capture base name>-<entry label>.png" in the capture's folder, e.g. /data/pass1-PNI Mag X.png
// for /data/pass1.kss and "PNI Mag X          "; the label is trimmed. Without a capture the
// name is the label's alone, without a label the capture's alone.
QString ProposedPicturePath(const QString& capturePath, const QString& entryLabel);

// Writes the picture as a PNG file, all or nothing; false with the reason in `error` when
// it could not be written.
bool SavePicture(const QImage& picture, const QString& path, QString* error);

}  // namespace qav1
