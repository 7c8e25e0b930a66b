#pragma once

// Whole files read and written by the tests that need Qt's file names.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <string>

namespace qav1::testsupport {

// The file's bytes; empty when it cannot be read.
QByteArray Contents(const QString& path);

// The file's bytes as a string; "<missing>" when it cannot be read, so that a missing
// file is told apart from an empty one.
std::string ReadAll(const QString& path);

// Makes bytes the whole of the file; false when it cannot be written.
bool WriteFile(const QString& path, std::span<const std::uint8_t> bytes);
bool WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace qav1::testsupport
