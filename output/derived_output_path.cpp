#include "derived_output_path.h"

#include "path_bytes.h"

#include <QFile>

namespace qav1 {

QString DerivedOutputPath(const QString& capturePath, const QString& extension)
{
    const std::string derived = DerivedOutputPath(LocalPathBytes(capturePath), extension.toStdString());
    return QFile::decodeName(QByteArray::fromStdString(derived));
}

std::string DerivedOutputPath(const std::string& capturePath, const std::string& extension)
{
    // Only the file name is searched: a "." in a folder name must not send the output
    // file outside the capture's folder.
    const std::size_t slash = capturePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = capturePath.find('.', nameStart);
    return (dot == std::string::npos ? capturePath : capturePath.substr(0, dot)) + extension;
}

}  // namespace qav1
