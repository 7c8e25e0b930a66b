#pragma once

// The archive's tests on both databases: an SQLite file in a scratch folder, or a database
// of its own on a PostgreSQL server that the test program starts (pg_scratch_server.sh)
// once, at its first use, and stops at its end.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qav1::testsupport {

enum class ArchiveDatabase { Sqlite, Postgres };

// "Sqlite" or "Postgres", for the names of parameterised tests.
std::string DatabaseName(const testing::TestParamInfo<ArchiveDatabase>& info);

// The shared server's connection to a new, empty database; nothing, with the reason, where
// no server can be run here.
std::optional<std::string> NewPgDatabase(std::string& whyNot);

// The archive a test uses: a file path for SQLite; for PostgreSQL the connection string of
// a new database. Skips the test, with the reason, where PostgreSQL cannot be run here.
#define QAV1_ARCHIVE_FOR(database, sqlitePath, into)                                   \
    do {                                                                               \
        if ((database) == ::qav1::testsupport::ArchiveDatabase::Sqlite) {              \
            (into) = (sqlitePath);                                                     \
        } else {                                                                       \
            std::string whyNot;                                                        \
            const std::optional<std::string> made = ::qav1::testsupport::NewPgDatabase(whyNot); \
            if (!made) GTEST_SKIP() << "no PostgreSQL server: " << whyNot;             \
            (into) = *made;                                                            \
        }                                                                              \
    } while (false)

}  // namespace qav1::testsupport
