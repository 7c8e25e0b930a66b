/*
 * Lists the machine's serial ports in two passes: first the links of byIdFolder, each resolved to
 * its device and remembered, then the matching devices of deviceFolder that no link already named,
 * so that each port appears once, under its stable name when it has one.
 */
#include "serial_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace qav1 {

QList<SerialPort> FindSerialPorts(const QString& byIdFolder, const QString& deviceFolder)
{
    QList<SerialPort> ports;
    QSet<QString> named;
    const QDir byId(byIdFolder);
    // QDir::System lets device nodes and links to them through, which Files alone leaves out; the
    // entries come sorted by name.
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = link.canonicalFilePath();
        if (device.isEmpty()) continue;  // a name left behind by a device that is gone
        named.insert(device);
        ports.append(SerialPort{.path = link.absoluteFilePath(),
                                .label = link.fileName() + QStringLiteral(" (") + QFileInfo(device).fileName() +
                                         QStringLiteral(")")});
    }
    const QDir devices(deviceFolder);
    const QStringList patterns{QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("rfcomm*")};
    for (const QFileInfo& device : devices.entryInfoList(patterns, QDir::System | QDir::Files, QDir::Name)) {
        const QString path = device.canonicalFilePath();
        // Canonical paths are compared, so /dev/ttyUSB0 is skipped when a by-id link resolves to
        // it.
        if (path.isEmpty() || named.contains(path)) continue;
        ports.append(SerialPort{.path = device.absoluteFilePath(), .label = device.fileName()});
    }
    return ports;
}

}  // namespace qav1
