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

}  // namespace qav1
