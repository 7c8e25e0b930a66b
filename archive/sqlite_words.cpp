/*
 * Turns an SQLite failure into a message for the user. A few extended read-only codes get fixed
 * advice, disk-full and file-too-large failures get the system's words plus what to do, and other
 * failures keep SQLite's message. For I/O and open failures with a recorded errno, the system's
 * words come first and SQLite's follow in parentheses.
 */
#include "sqlite_words.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace qav1 {

std::string FailureWords(int extendedCode, int systemError, std::string_view sqliteWords)
{
    switch (extendedCode) {
    case SQLITE_READONLY_ROLLBACK:
        return "an import into it was interrupted and left a journal that only a user who may write the archive "
               "can roll back: run qav1-archive info on it once as such a user";
    case SQLITE_READONLY_DIRECTORY:
        return "its folder does not let the journal be created beside it, and an import is all or nothing only "
               "with one: allow writing to the folder, or move the archive to a folder that does";
    case SQLITE_READONLY_DBMOVED: return "the archive was moved or removed while it was open";
    default: break;
    }
    // Masking with 0xFF gives the primary code, so every extended variant of FULL, IOERR or
    // CANTOPEN reaches its case here.
    switch (extendedCode & 0xFF) {
    case SQLITE_FULL:
        // SQLITE_FULL without a recorded errno still reads as a full disk, using ENOSPC's words.
        return std::string(std::strerror(systemError != 0 ? systemError : ENOSPC)) +
               ": make room on the archive's disk and import again";
    case SQLITE_IOERR:
        if (systemError == EFBIG) {
            return std::string(std::strerror(EFBIG)) +
                   ": the archive may not grow past the largest file allowed here (ulimit -f, or the file "
                   "system's own limit)";
        }
        // An I/O error caused by ENOSPC is reported as a full disk by calling again as
        // SQLITE_FULL.
        if (systemError == ENOSPC) return FailureWords(SQLITE_FULL, systemError, sqliteWords);
        break;
    case SQLITE_CANTOPEN: break;
    default: return std::string(sqliteWords);
    }
    if (systemError == 0) return std::string(sqliteWords);
    return std::string(std::strerror(systemError)) + " (" + std::string(sqliteWords) + ")";
}

}  // namespace qav1
