#include "derived_output_path.h"

namespace qav1 {

QString DerivedOutputPath(const QString& capturePath, const QString& extension)
{
    // Only the file name is searched: a "." in a folder name must not send the output
    // file outside the capture's folder.
    const qsizetype nameStart = capturePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = capturePath.indexOf(u'.', nameStart);
    return (dot < 0 ? capturePath : capturePath.left(dot)) + extension;
}

std::string DerivedOutputPath(const std::string& capturePath, const std::string& extension)
{
    const std::size_t slash = capturePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = capturePath.find('.', nameStart);
    return (dot == std::string::npos ? capturePath : capturePath.substr(0, dot)) + extension;
}

}  // namespace qav1
