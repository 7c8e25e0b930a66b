// The serial ports "Connect to TNC…" offers, found in folders made by the test in place of
// /dev/serial/by-id and /dev; and the dialog's choice of a serial port over host and port.
#include "serial_ports.h"
#include "scratch_folder.h"
#include "tnc_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace qav1 {

class SerialPortsTest : public QObject {
    Q_OBJECT

private slots:
    void stableNamesFirstThenTheRest();
    void theDialogGivesTheDevicePath();
};

namespace {

void Touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

}  // namespace

// A device with a stable name is offered once, by that name, with the device it stands
// for; devices without one follow by their own names; a name whose device is gone and
// devices that are no USB, ACM or Bluetooth serial port are left out.
void SerialPortsTest::stableNamesFirstThenTheRest()
{
    testsupport::ScratchFolder dir;
    const QString dev = dir.filePath(QStringLiteral("dev"));
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    QVERIFY(QDir().mkpath(dev) && QDir().mkpath(byId));
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "rfcomm0", "ttyS0", "null"}) {
        Touch(dev + QLatin1Char('/') + QLatin1String(name));
    }
    const QString ftdi = byId + QStringLiteral("/usb-FTDI_FT232R_A50285BI-if00-port0");
    QVERIFY(QFile::link(dev + QStringLiteral("/ttyUSB1"), ftdi));
    QVERIFY(QFile::link(dev + QStringLiteral("/ttyUSB9"), byId + QStringLiteral("/usb-gone-if00")));

    const QList<SerialPort> expected{
        SerialPort{.path = ftdi, .label = QStringLiteral("usb-FTDI_FT232R_A50285BI-if00-port0 (ttyUSB1)")},
        SerialPort{.path = dev + QStringLiteral("/rfcomm0"), .label = QStringLiteral("rfcomm0")},
        SerialPort{.path = dev + QStringLiteral("/ttyACM0"), .label = QStringLiteral("ttyACM0")},
        SerialPort{.path = dev + QStringLiteral("/ttyUSB0"), .label = QStringLiteral("ttyUSB0")},
    };
    QCOMPARE(FindSerialPorts(byId, dev), expected);
    QVERIFY(FindSerialPorts(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// Host and port stand while no serial port is given; a path typed in is the choice then,
// with the baud chosen, and the host and port can no longer be changed.
void SerialPortsTest::theDialogGivesTheDevicePath()
{
    const TncChoice proposal{.host = QStringLiteral("127.0.0.1"),
                             .port = 8001,
                             .recordingPath = QStringLiteral("/tmp/pass.kss"),
                             .device = {},
                             .baud = 9600};
    TncDialog dialog(nullptr, proposal);
    QCOMPARE(dialog.Choice(), proposal);
    auto* device = dialog.findChild<QComboBox*>(QStringLiteral("TncDevice"));
    auto* baud = dialog.findChild<QComboBox*>(QStringLiteral("TncBaud"));
    auto* host = dialog.findChild<QLineEdit*>(QStringLiteral("TncHost"));
    QVERIFY(device && baud && host);
    QVERIFY(host->isEnabled());
    QVERIFY(!baud->isEnabled());
    device->setEditText(QStringLiteral("/tmp/kisstnc"));
    baud->setCurrentIndex(baud->findData(38400));
    QVERIFY(!host->isEnabled());
    QVERIFY(baud->isEnabled());
    QCOMPARE(dialog.Choice().device, QStringLiteral("/tmp/kisstnc"));
    QCOMPARE(dialog.Choice().baud, 38400);
}

}  // namespace qav1

QTEST_MAIN(qav1::SerialPortsTest)
#include "serial_ports_test.moc"
