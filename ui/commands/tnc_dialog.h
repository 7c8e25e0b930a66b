#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace qav1 {

// What "Connect to TNC…" asks for: where the TNC serves KISS on TCP, or the serial device
// it is on, and the capture file that records what it sends.
struct TncChoice {
    QString host;
    int port = 0;
    QString recordingPath;
    QString device{};  // a serial device's path; empty: TCP at host and port
    int baud = 9600;

    bool operator==(const TncChoice&) const = default;
};

// Dire Wolf's KISS TCP port on this machine.
inline constexpr const char* kDefaultTncHost = "127.0.0.1";
inline constexpr int kDefaultTncPort = 8001;

// Asks the user where to connect and where to record; the command's only source of them,
// so that tests can answer in the dialog's place.
class TncChooser {
public:
    virtual ~TncChooser() = default;

    // The choice, starting from the proposal; nothing when the user cancels.
    virtual std::optional<TncChoice> ChooseTnc(QWidget* parent, const TncChoice& proposal) = 0;
};

// The host and port chosen last, remembered between runs (127.0.0.1:8001 until a first
// choice), and a new recording's name in the folder recorded to last (the home folder at
// first), named after the date and time, so that no earlier recording is emptied by mistake.
TncChoice RememberedTnc();
void RememberTnc(const TncChoice& choice);

// The dialog: a serial port (those found on the machine, or a path typed in) with its
// baud, or else host and port; and the recording, with "Browse…" for its file.
class TncDialog final : public QDialog {
    Q_OBJECT

public:
    TncDialog(QWidget* parent, const TncChoice& proposal);

    TncChoice Choice() const;

private:
    void CreateFields(const TncChoice& proposal);
    void BrowseForRecording();
    void EnableOk();

    QComboBox* device_ = nullptr;
    QComboBox* baud_ = nullptr;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QLineEdit* recording_ = nullptr;
    QPushButton* browse_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

class DialogTncChooser final : public TncChooser {
public:
    std::optional<TncChoice> ChooseTnc(QWidget* parent, const TncChoice& proposal) override;
};

}  // namespace qav1
