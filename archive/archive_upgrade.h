#pragma once

#include "sqlite_db.h"

namespace qav1 {

// Turns an archive of schema 1 into one of schema 2, inside the caller's write
// transaction: every record, reception and source is kept, with the same ids.
// - The frames move to a table of their own, found by a digest; the order's index no
//   longer holds them.
// - Times of text ("2023-05-03T07:38:56.077Z") become integers of milliseconds. A text
//   that is no time between 1970 and 9999 (a year such as +10000 from a far-off timestamp
//   frame) is no reception time: the reception stays, without a time.
// - A beacon's first reception is the earliest time its receptions keep.
// - Each source, known by its file name alone, becomes a source without a content hash
//   under that name, its path unknown ('').
// The old tables' pages stay in the file as free pages, which later imports fill; a
// VACUUM, which cannot run inside a transaction, would give them back.
void UpgradeSchema1To2(SqliteDb& db);

}  // namespace qav1
