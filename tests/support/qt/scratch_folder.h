#pragma once

// The tests' scratch folder: made empty for the test, removed with everything in it at its
// end. A folder that cannot be made ends the test run at once, rather than letting the test
// write beside the working folder.

#include "test_files.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <span>

namespace qav1::testsupport {

class ScratchFolder {
public:
    ScratchFolder()
    {
        if (!dir_.isValid()) qFatal("cannot make a scratch folder: %s", qPrintable(dir_.errorString()));
    }

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Writes bytes as the named file and returns its path; a file that cannot be written
    // ends the run, as the folder does.
    template <typename Bytes>
    QString Write(const QString& name, const Bytes& bytes) const
    {
        const QString file = filePath(name);
        if (!WriteFile(file, bytes)) qFatal("cannot write %s", qPrintable(file));
        return file;
    }

private:
    QTemporaryDir dir_;
};

}  // namespace qav1::testsupport
