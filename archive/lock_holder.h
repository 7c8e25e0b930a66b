#pragma once

// Who holds the lock on a database file, as the system lists its file locks.

#include <string>

namespace qav1 {

// The process, other than this one, that holds a lock on SQLite's lock bytes of the file
// at path, in words: "process 4711 (sqlite3)"; a writer's lock is named before a reader's.
// "another program" when the system names none (a lock on another machine's file system).
std::string LockHolder(const std::string& path);

}  // namespace qav1
