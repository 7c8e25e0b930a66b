#pragma once

#include <QFont>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include <chrono>

namespace qav1 {

// The main window's status line: one message at a time, read-only text on the window's
// face that the Tab key passes by, always in its own font. A message may name a path;
// where the line is too narrow, that path is shortened in its middle, keeping its file name
// whole where it can, and what the message says of it is not; where the words are too
// long, the path keeps the room of its file name (or a third of the line) and the words
// are cut at their end. The tooltip always holds the whole message, and so does text().
//
// A lasting message (the capture on display and what its run found) stays until the next
// one. A passing message (the outcome of one action: a report written, a capture that
// could not be opened) gives way to the lasting one after kPassingTime.
class StatusLine : public QLineEdit {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPassingTime{8000};

    explicit StatusLine(QWidget* parent = nullptr);

    // Shows a lasting message; path is the part of text that may be shortened.
    void ShowLasting(const QString& text, const QString& path = {});

    // Makes text the lasting message, shown now unless a passing message is showing, in
    // which case it shows when that one gives way.
    void ReplaceLasting(const QString& text, const QString& path = {});

    // Shows a passing message, until kPassingTime has passed or another message comes.
    void ShowPassing(const QString& text, const QString& path = {});

    bool ShowsPassing() const { return passing_.isActive(); }

    // The font the line shows its messages in where they fit.
    void SetBaseFont(const QFont& font);

    // The message as the line paints it.
    const QString& ShownText() const { return shown_; }

    // Tests choose how long a passing message stays.
    void SetPassingTime(std::chrono::milliseconds time) { passing_.setInterval(time); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(const QString& text, const QString& path);
    QRect TextRect() const;
    void Fit();

    QFont base_;
    QString path_;
    QString shown_;
    QString lastingText_;
    QString lastingPath_;
    QTimer passing_;
};

}  // namespace qav1
