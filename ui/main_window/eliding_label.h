#pragma once

#include <QLabel>
#include <QString>

namespace qav1 {

// A one-line label that keeps its font: a text too wide for it is shown cut at its end
// with an elision mark, and then its tooltip gives the whole text. text() always holds
// the whole text; trailing spaces do not show and take no room.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The text as the label paints it.
    QString ShownText() const;
    bool IsElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString VisibleText() const;
};

}  // namespace qav1
