#pragma once

#include "file_chooser.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace qav1::testsupport {

// Answers the "Open" dialog for the user: with the next prepared path, and with the empty
// text (a cancel) once none is left; the "Limits…" dialog likewise from its own list.
class ScriptedChooser final : public FileChooser {
public:
    ScriptedChooser() = default;
    explicit ScriptedChooser(QStringList prepared) : answers(std::move(prepared)) {}

    QString ChooseCapture(QWidget* /*parent*/) override
    {
        ++calls;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    QString ChooseLimits(QWidget* /*parent*/, const QString& current) override
    {
        limitsStart = current;
        return limitsAnswers.isEmpty() ? QString() : limitsAnswers.takeFirst();
    }

    QStringList answers;
    int calls = 0;  // how often the dialog was asked for
    QStringList limitsAnswers;
    QString limitsStart;  // where the last "Limits…" dialog started
};

}  // namespace qav1::testsupport
