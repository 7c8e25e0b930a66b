#pragma once

// What went wrong in an SQLite call, in the words of what happened and what to do: the
// system's words where the system gave any, SQLite's where it gave none.

#include <string>
#include <string_view>

namespace qav1 {

// extendedCode: SQLite's extended result code; systemError: the errno of the system call
// that failed (sqlite3_system_errno), 0 for none; sqliteWords: SQLite's message.
std::string FailureWords(int extendedCode, int systemError, std::string_view sqliteWords);

}  // namespace qav1
