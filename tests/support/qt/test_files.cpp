/*
 * Whole-file helpers over QFile that turn a failed open into a fixed fallback (empty bytes, the
 * "<missing>" text, or false) instead of an error. Writes open WriteOnly, which replaces what the
 * file held.
 */
#include "test_files.h"

#include <QFile>

namespace qav1::testsupport {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

bool WriteFile(const QString& path, std::span<const std::uint8_t> bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    QFile file(path);
    // A short write counts as failure: every byte must be reported written.
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace qav1::testsupport
