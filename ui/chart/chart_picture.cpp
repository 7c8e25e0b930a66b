/*
 * Proposes a file name for a chart's picture, asks the user where to save it, and writes it as
 * PNG. ProposedPicturePath builds a name from the capture's derived output name and the entry
 * label, and ChoosePictureFileInDialog can take that as the dialog's starting file. SavePicture
 * passes the chosen path to SaveFile along with a writer that encodes the image into whatever
 * device it is given.
 */
#include "chart_picture.h"

#include "derived_output_path.h"
#include "path_bytes.h"
#include "safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

namespace qav1 {

namespace {

// Used both as the dialog's default suffix and in the proposed name, so the two always agree.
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
    // A relative proposal, such as the bare name given when there is no capture, leaves the
    // dialog's folder as it is; only its file name is selected.
    if (proposal.isAbsolute()) dialog.setDirectory(proposal.absolutePath());
    dialog.selectFile(proposal.fileName());
    // Cancelling, or accepting with nothing selected, returns the empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString ProposedPicturePath(const QString& capturePath, const QString& entryLabel)
{
    QStringList parts;
    // The capture's name up to its first ".", as the export and the report are named.
    const QFileInfo derived(capturePath.isEmpty() ? QString() : DerivedOutputPath(capturePath, QString()));
    if (!derived.fileName().isEmpty()) parts << derived.fileName();
    if (const QString label = entryLabel.trimmed(); !label.isEmpty()) parts << label;
    if (parts.isEmpty()) parts << QStringLiteral("chart");
    // For example, "pass1" and a label trimmed to "PNI Mag X" give "pass1-PNI Mag X.png"; with
    // neither part the name is "chart.png".
    const QString name = parts.join(u'-') + u'.' + kPictureSuffix;
    // Without a capture the name comes back bare and relative; with one it goes in the capture's
    // absolute folder.
    return capturePath.isEmpty() ? name : QFileInfo(capturePath).absoluteDir().filePath(name);
}

bool SavePicture(const QImage& picture, const QString& path, QString* error)
{
    // The user named the path in the dialog: it may be anything the user chose.
    SaveRequest request;
    request.path = LocalPathBytes(path);
    request.what = "picture";
    const SaveOutcome saved = SaveFile(
        request,
        [&picture](QIODevice& device, std::string& whyNot) {
            // whyNot is set only when the device gives no error text of its own (empty, or the
            // generic "Unknown error"), so only then is the encoding blamed.
            if (picture.save(&device, "PNG")) return WriteEnd::Finished;
            if (device.errorString().isEmpty() || device.errorString() == QLatin1StringView("Unknown error"))
                whyNot = "the picture could not be encoded";
            return WriteEnd::Failed;
        });
    // The reason comes back as bytes and is read as local 8-bit text; `error` may be null, and it
    // is written only on failure.
    if (!saved.Saved() && error != nullptr)
        *error = QString::fromLocal8Bit(saved.reason.data(), static_cast<qsizetype>(saved.reason.size()));
    return saved.Saved();
}

}  // namespace qav1
