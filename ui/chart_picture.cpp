/*
 * Asks for a PNG path for a chart picture, proposes one from the capture and the charted entry,
 * and writes the picture. SavePicture writes through QSaveFile, so the file at the path is
 * replaced only once the whole encoded picture is committed. A failed open, encode or commit
 * returns false and leaves its text in *error when error is given.
 */
#include "chart_picture.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStringList>

namespace qav1 {

namespace {

const QString kPictureSuffix = QStringLiteral("png");

}  // namespace

QString ChoosePictureFileInDialog(QWidget* parent, const QString& proposedPath)
{
    QFileDialog dialog(parent, QStringLiteral("Save chart as PNG"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog.setDefaultSuffix(kPictureSuffix);
    const QFileInfo proposal(proposedPath);
    if (proposal.isAbsolute()) dialog.setDirectory(proposal.absolutePath());
    dialog.selectFile(proposal.fileName());
    // A cancelled dialog, or one with no file selected, gives an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString ProposedPicturePath(const QString& capturePath, const QString& entryLabel)
{
    QStringList parts;
    const QFileInfo capture(capturePath);
    // The capture's name up to its first ".", as the export and the report are named.
    if (!capturePath.isEmpty() && !capture.baseName().isEmpty()) parts << capture.baseName();
    if (const QString label = entryLabel.trimmed(); !label.isEmpty()) parts << label;
    if (parts.isEmpty()) parts << QStringLiteral("chart");
    const QString name = parts.join(u'-') + u'.' + kPictureSuffix;
    // E.g. /data/pass1.kss with the label "Speed" gives /data/pass1-Speed.png; without a capture
    // the bare name is returned, such as "chart.png".
    return capturePath.isEmpty() ? name : capture.absoluteDir().filePath(name);
}

bool SavePicture(const QImage& picture, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (!picture.save(&file, "PNG")) {
        // Drops the partly written temporary file, so the existing file at the path is left
        // untouched.
        file.cancelWriting();
        if (error) *error = QStringLiteral("the picture could not be encoded");
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace qav1
