/*
 * Turns a path held as text back into the bytes the system knows it by. First the text is encoded
 * with the file-name codec. That result stands unless the text holds U+FFFD and the encoded path
 * names nothing. Otherwise the path is rebuilt part by part. Each part with U+FFFD is replaced by
 * the one entry in its folder whose decoded name matches it.
 */
#include "path_bytes.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace qav1 {
namespace {

bool Exists(const std::string& path)
{
    struct stat seen {};
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &seen) == 0;
}

// The one name in folder that reads as `shown`, or the empty text when none or several do.
std::string NameOnDisk(const std::string& folder, const QString& shown)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "/" : folder.c_str()), &::closedir);
    if (!listing) return {};
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (QFile::decodeName(entry->d_name) == shown) {
            found = entry->d_name;
            ++matches;
        }
    }
    // Several matching names cannot be told apart, so none is chosen and the encoded part is kept.
    return matches == 1 ? found : std::string();
}

}  // namespace

std::string LocalPathBytes(const QString& path)
{
    const std::string encoded = QFile::encodeName(path).toStdString();
    if (!path.contains(QChar::ReplacementCharacter) || Exists(encoded)) return encoded;

    std::string bytes;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (i > 0) bytes += '/';
        std::string name = QFile::encodeName(part).toStdString();
        if (part.contains(QChar::ReplacementCharacter)) {
            // The folder is the bytes built so far without the trailing slash; a first part is
            // looked up in "." and an empty folder means the root.
            const std::string folder = i == 0 ? std::string(".") : bytes.substr(0, bytes.size() - 1);
            if (const std::string onDisk = NameOnDisk(folder.empty() ? std::string("/") : folder, part); !onDisk.empty())
                name = onDisk;
        }
        bytes += name;
    }
    return bytes;
}

}  // namespace qav1
