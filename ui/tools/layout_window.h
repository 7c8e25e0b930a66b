#pragma once

#include <QWidget>

namespace qav1 {

// The Board Layout window: one fixed-size picture of the satellite's board stack.
class LayoutWindow : public QWidget {
    Q_OBJECT

public:
    explicit LayoutWindow(QWidget* parent = nullptr);
};

}  // namespace qav1
