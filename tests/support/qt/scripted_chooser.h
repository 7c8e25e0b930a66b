#pragma once

#include "file_chooser.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

namespace qav1::testsupport {

// Answers the dialogs for the user: "Open" with the next prepared path, "Limits…" from its
// own list, the archive's dialog with the next prepared archive, the sources' dialog with
// the next prepared list; each with a cancel once none is left.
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

    QString ChooseArchive(QWidget* /*parent*/, bool mayBeNew) override
    {
        archiveMayBeNew.append(mayBeNew);
        return archiveAnswers.isEmpty() ? QString() : archiveAnswers.takeFirst();
    }

    QStringList ChooseSources(QWidget* /*parent*/) override
    {
        ++sourceCalls;
        return sourceAnswers.isEmpty() ? QStringList() : sourceAnswers.takeFirst();
    }

    QStringList answers;
    int calls = 0;  // how often the dialog was asked for
    QStringList limitsAnswers;
    QString limitsStart;  // where the last "Limits…" dialog started
    QStringList archiveAnswers;
    QList<bool> archiveMayBeNew;  // how each archive dialog was asked for
    QList<QStringList> sourceAnswers;
    int sourceCalls = 0;
};

}  // namespace qav1::testsupport
