#pragma once

#include <QList>
#include <QString>

namespace qav1 {

// A serial port "Connect to TNC…" offers: the path to connect to, and what the user reads.
struct SerialPort {
    QString path;   // its stable name under /dev/serial/by-id when it has one
    QString label;  // "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0)"

    bool operator==(const SerialPort&) const = default;
};

// The serial ports of this machine: each one under byIdFolder by its stable name (the
// device it stands for in brackets), then the USB, ACM and Bluetooth serial devices of
// deviceFolder that have no such name.
QList<SerialPort> FindSerialPorts(const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"),
                                  const QString& deviceFolder = QStringLiteral("/dev"));

}  // namespace qav1
