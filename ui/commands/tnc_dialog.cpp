/*
 * Remembers the TNC connection between runs and asks for it in a dialog. RememberedTnc builds a
 * proposal from the program settings with a fresh time-stamped recording name. TncDialog shows it
 * with the serial ports FindSerialPorts finds, EnableOk keeps the fields and Connect in step with
 * the chosen transport, and Choice reads the result. RememberTnc stores it for next time, and
 * DialogTncChooser runs the dialog modally for the command.
 */
#include "tnc_dialog.h"

#include "program_settings.h"

#include "serial_ports.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>

namespace qav1 {

namespace {

// The file the window keeps what it remembers between runs in, the limits file's as well.
QSettings Memory() { return ProgramSettings(); }

// Keys under "tnc/" in the program settings; RememberedTnc and RememberTnc must use the same ones.
const QString kHostKey = QStringLiteral("tnc/host");
const QString kPortKey = QStringLiteral("tnc/port");
const QString kFolderKey = QStringLiteral("tnc/recordingFolder");
const QString kDeviceKey = QStringLiteral("tnc/device");
const QString kBaudKey = QStringLiteral("tnc/baud");

// The bauds offered; a remembered baud outside this list falls back to the first entry.
constexpr int kBauds[] = {1200, 4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace

TncChoice RememberedTnc()
{
    const QSettings memory = Memory();
    const QString folder = memory.value(kFolderKey, QDir::homePath()).toString();
    // The name carries the local time to the second, so a proposal made a second or more after an
    // earlier recording gets a different file.
    const QString name = QStringLiteral("tnc-%1.kss").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return TncChoice{.host = memory.value(kHostKey, QString::fromLatin1(kDefaultTncHost)).toString(),
                     .port = memory.value(kPortKey, kDefaultTncPort).toInt(),
                     .recordingPath = QDir(folder).filePath(name),
                     .device = memory.value(kDeviceKey).toString(),
                     .baud = memory.value(kBaudKey, 9600).toInt()};
}

void RememberTnc(const TncChoice& choice)
{
    QSettings memory = Memory();
    memory.setValue(kHostKey, choice.host);
    memory.setValue(kPortKey, choice.port);
    // Only the recording's folder is kept; the file name is made anew each time by RememberedTnc.
    memory.setValue(kFolderKey, QFileInfo(choice.recordingPath).absolutePath());
    memory.setValue(kDeviceKey, choice.device);
    memory.setValue(kBaudKey, choice.baud);
}

TncDialog::TncDialog(QWidget* parent, const TncChoice& proposal) : QDialog(parent)
{
    setObjectName(QStringLiteral("TncDialog"));
    setWindowTitle(QStringLiteral("Connect to TNC"));
    CreateFields(proposal);
    EnableOk();
}

void TncDialog::CreateFields(const TncChoice& proposal)
{
    // The first item is TCP; the others are the serial ports found, and a path may be typed.
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("TncDevice"));
    device_->setEditable(true);
    // NoInsert keeps typed paths out of the list, so its items stay those found.
    device_->setInsertPolicy(QComboBox::NoInsert);
    device_->addItem(QString());
    device_->setItemData(0, QStringLiteral("none: TCP at the host and port below"), Qt::ToolTipRole);
    for (const SerialPort& port : FindSerialPorts()) device_->addItem(port.label, port.path);
    device_->lineEdit()->setPlaceholderText(QStringLiteral("none: TCP at the host and port below"));
    // Item 0 is the empty TCP entry, so a match at 0, or none at all (-1), puts the remembered
    // device into the edit text instead of selecting a port.
    const int known = device_->findData(proposal.device);
    if (known > 0) {
        device_->setCurrentIndex(known);
    } else {
        device_->setEditText(proposal.device);
    }
    baud_ = new QComboBox(this);
    baud_->setObjectName(QStringLiteral("TncBaud"));
    for (const int baud : kBauds) baud_->addItem(QString::number(baud), baud);
    // findData gives -1 for a baud not listed; max turns that into the first entry.
    baud_->setCurrentIndex(std::max(0, baud_->findData(proposal.baud)));

    host_ = new QLineEdit(proposal.host, this);
    host_->setObjectName(QStringLiteral("TncHost"));
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("TncPort"));
    // Valid TCP ports run from 1 to 65535; the spin box clamps a remembered value outside that
    // range.
    port_->setRange(1, 65535);
    port_->setValue(proposal.port);
    recording_ = new QLineEdit(proposal.recordingPath, this);
    recording_->setObjectName(QStringLiteral("TncRecording"));
    recording_->setMinimumWidth(320);
    browse_ = new QPushButton(QStringLiteral("&Browse…"), this);
    browse_->setObjectName(QStringLiteral("TncBrowse"));
    auto* recordingRow = new QHBoxLayout;
    recordingRow->addWidget(recording_);
    recordingRow->addWidget(browse_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Connect"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Serial port:"), device_);
    form->addRow(QStringLiteral("B&aud:"), baud_);
    form->addRow(QStringLiteral("&Host:"), host_);
    form->addRow(QStringLiteral("&Port:"), port_);
    // A row of a layout names no field for its label's letter: the label is given its buddy.
    auto* recordingLabel = new QLabel(QStringLiteral("&Record to:"), this);
    recordingLabel->setBuddy(recording_);
    form->addRow(recordingLabel, recordingRow);
    form->addRow(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &TncDialog::BrowseForRecording);
    connect(host_, &QLineEdit::textChanged, this, &TncDialog::EnableOk);
    // Picking a listed port also changes the edit text, so this one connection covers both picking
    // and typing.
    connect(device_, &QComboBox::editTextChanged, this, &TncDialog::EnableOk);
    connect(recording_, &QLineEdit::textChanged, this, &TncDialog::EnableOk);
}

void TncDialog::BrowseForRecording()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Record to"), recording_->text(),
                                                      QStringLiteral("Log Files (*.kss);;All Files (*)"));
    if (!path.isEmpty()) recording_->setText(path);
}

void TncDialog::EnableOk()
{
    // A serial device disables host and port and enables baud, TCP the reverse; Connect needs a
    // device or a non-blank host, and a non-blank recording path in either case.
    const bool serial = !Choice().device.isEmpty();
    host_->setEnabled(!serial);
    port_->setEnabled(!serial);
    baud_->setEnabled(serial);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled((serial || !host_->text().trimmed().isEmpty()) &&
                                                       !recording_->text().trimmed().isEmpty());
}

TncChoice TncDialog::Choice() const
{
    // A port chosen from the list stands for its path; a path typed in for itself.
    const int chosen = device_->currentIndex();
    // Comparing the text tells an untouched pick from an edit: a listed port yields its path from
    // the item data, but once its text is changed, e.g. to /dev/ttyS0, the typed text is used.
    const bool listed = chosen > 0 && device_->currentText() == device_->itemText(chosen);
    const QString device = listed ? device_->itemData(chosen).toString() : device_->currentText().trimmed();
    return TncChoice{.host = host_->text().trimmed(),
                     .port = port_->value(),
                     .recordingPath = recording_->text(),
                     .device = device,
                     .baud = baud_->currentData().toInt()};
}

std::optional<TncChoice> DialogTncChooser::ChooseTnc(QWidget* parent, const TncChoice& proposal)
{
    TncDialog dialog(parent, proposal);
    // Any close other than Connect, Esc included, returns nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace qav1
