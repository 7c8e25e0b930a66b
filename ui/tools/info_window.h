#pragma once

#include <QWidget>

class QLabel;
class QGroupBox;

namespace qav1 {

// The Info window: the program's title, version and credits beside a picture of the
// satellite. Its elements stand at fixed places; resizing the window does not move them.
class InfoWindow : public QWidget {
    Q_OBJECT

public:
    explicit InfoWindow(QWidget* parent = nullptr);

    // The version line of the version box, as written when the window loads.
    static QString VersionText();

    QLabel* VersionLine() const { return versionLine_; }
    QGroupBox* VersionBox() const { return versionBox_; }

private:
    void CreateTexts();
    void CreateVersionBox();
    void CreatePicture();

    QGroupBox* versionBox_ = nullptr;
    QLabel* versionLine_ = nullptr;
};

}  // namespace qav1
