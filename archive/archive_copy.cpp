/*
 * Copies one archive into an empty one, table by table. CopyArchive holds a read transaction on
 * the source and a write transaction on the target, and refuses a target that already has sources
 * or frames. It then runs CopyTable over each of ArchiveTables(), and takes its counts from the
 * target before the commit.
 */
#include "archive_copy.h"

#include "archive_schema.h"
#include "archive_sql.h"

namespace qav1 {

namespace {

// The value of the column of the row at hand, bound as the same kind of value; text is
// kept in held until the row is written.
void BindSame(const DbStatement& from, int column, DbStatement& to, int parameter, std::string& held)
{
    // Each value is bound as the kind it was read, so an integer id stays an integer and a null
    // stays null.
    switch (from.KindOf(column)) {
    case StatementCore::Value::Null: to.BindNull(parameter); break;
    case StatementCore::Value::Integer: to.BindInt(parameter, from.Int(column)); break;
    case StatementCore::Value::Real: to.BindDouble(parameter, from.Double(column)); break;
    case StatementCore::Value::Text:
        held = from.Text(column);
        to.BindText(parameter, held);
        break;
    case StatementCore::Value::Blob: to.BindBlob(parameter, from.Blob(column)); break;
    }
}

std::uint64_t CopyTable(DbConnection& from, DbConnection& to, const TableShape& table)
{
    std::string columns;
    std::string values;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        columns += (i == 0 ? "" : ", ") + SqlName(table.columns[i]);
        // Numbered placeholders follow the column order: columns a, b, c give "a, b, c" and "?1,
        // ?2, ?3".
        values += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
    }
    const std::string name(table.name);
    // In the order of the first column (an id, or what the row belongs to): ids stay.
    DbStatement read = from.PrepareWalk("SELECT " + columns + " FROM " + name + " ORDER BY " +
                                        SqlName(table.columns.front()));
    DbStatement write = to.Prepare("INSERT INTO " + name + "(" + columns + ") VALUES (" + values + ")");
    std::uint64_t rows = 0;
    // There is one held string per column, reused for every row, so each bound text outlives its
    // row's Run.
    std::vector<std::string> texts(table.columns.size());
    while (read.Step()) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Read columns count from zero and statement parameters from one.
            BindSame(read, static_cast<int>(i), write, static_cast<int>(i + 1), texts[i]);
        }
        write.Run();
        ++rows;
    }
    // The dialect's idsGoOn statement runs only for tables whose first column is id, and only when
    // the dialect has one.
    if (!to.Dialect().idsGoOn.empty() && table.columns.front() == "id") to.Execute(sql::Filled(to.Dialect().idsGoOn, name));
    return rows;
}

}  // namespace

std::variant<CopiedArchive, std::string> CopyArchive(ArchiveFile& from, ArchiveFile& to)
{
    const ArchiveTransaction reading(from, ArchiveTransaction::Kind::Read);
    ArchiveTransaction writing(to, ArchiveTransaction::Kind::Write);
    DbConnection& source = from.Db();
    DbConnection& target = to.Db();
    const std::int64_t held = target.QueryInt("SELECT (SELECT count(*) FROM sources) + (SELECT count(*) FROM frames)");
    // On a refusal, writing's destructor rolls back, so the target stays unchanged.
    if (held > 0) {
        return "already holds an archive of " + std::to_string(target.QueryInt(sql::kCountRecords)) +
               " beacons; a copy goes only into a new or empty archive, and nothing was changed";
    }
    CopiedArchive copied;
    for (const TableShape& table : ArchiveTables()) copied.rows += CopyTable(source, target, table);
    copied.beacons = static_cast<std::uint64_t>(target.QueryInt(sql::kCountRecords));
    copied.receptions = static_cast<std::uint64_t>(target.QueryInt(sql::kCountReceptions));
    copied.sources = static_cast<std::uint64_t>(target.QueryInt("SELECT count(*) FROM sources"));
    // Until this commit, a throw from any table rolls back all tables together.
    writing.Commit();
    return copied;
}

}  // namespace qav1
