// The archive on 100,000 beacons, side by side in one run: an import into a new archive,
// the same import again, sqlite3's own .import of the same records' CSV into a table of the
// same columns (the floor for getting these rows into SQLite), the archive's CSV export and
// qav1-decode's export of the capture. Goals: import <= 1.5 x .import, again <= 0.5 x
// import, export <= 2 x decode. Needs the sqlite3 command.

#include "archive_export.h"
#include "archive_import.h"
#include "capture_generator.h"
#include "csv_export.h"
#include "decode_run.h"
#include "render_locale.h"
#include "sqlite_db.h"

#include <QLocale>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace qav1;
namespace fs = std::filesystem;

constexpr int kBeacons = 100'000;

// The scratch folder, the capture and an archive of it, made once.
struct Fixture {
    fs::path folder;
    std::string capture;
    std::string archive;     // holds the capture
    std::string recordsCsv;  // the archive's records as sqlite3 -csv writes them
    std::string tableSql;    // a table of the same columns

    Fixture()
    {
        folder = fs::temp_directory_path() / ("qav1-archive-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        capture = (folder / "beacons.kss").string();
        std::ofstream out(capture, std::ios::binary);
        testsupport::GenerateSampleCapture(kBeacons, 1, [&out](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        });
        out.close();
        archive = (folder / "made.sqlite").string();
        Import(archive);
        recordsCsv = (folder / "records.csv").string();
        tableSql = (folder / "table.sql").string();
        WriteBaseline();
    }
    ~Fixture() { fs::remove_all(folder); }

    static void Shell(const std::string& command)
    {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    }

    // The records' CSV as sqlite3 -csv writes it (the frame as hex, then every column of
    // the records but the id, NULL as an empty field) and the statement that makes a table
    // of these columns.
    void WriteBaseline() const
    {
        SqliteDb db(archive, SqliteDb::Access::ReadOnly);
        std::string names = "hex(frame)";
        std::string definitions = "frame BLOB";
        DbStatement info = db.Prepare("SELECT name, type FROM pragma_table_info('records') WHERE name <> 'id'");
        while (info.Step()) {
            const std::string name = '"' + info.Text(0) + '"';
            definitions += ", " + name + " " + info.Text(1);
            names += ", " + name;
        }
        std::ofstream(tableSql) << "CREATE TABLE records(" << definitions << ");\n";
        std::ofstream csv(recordsCsv);
        DbStatement rows = db.Prepare("SELECT " + names + " FROM records JOIN frames USING (id)");
        const int columns = static_cast<int>(std::count(names.begin(), names.end(), ',')) + 1;
        std::string line;
        while (rows.Step()) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                if (c > 0) line += ',';
                line += rows.Text(c);
            }
            line += '\n';
            csv << line;
        }
    }

    void Import(const std::string& archivePath) const
    {
        auto opened = ArchiveFile::Open(archivePath, ArchiveFile::Use::Write);
        auto& file = *std::get<std::unique_ptr<ArchiveFile>>(opened);
        ImportSource(file, capture);
    }
};

const Fixture& TheFixture()
{
    static const Fixture fixture;
    return fixture;
}

void BM_ImportIntoNewArchive(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    const std::string archive = (f.folder / "new.sqlite").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(archive);
        state.ResumeTiming();
        f.Import(archive);
    }
    state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_ImportIntoNewArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportAgain(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) f.Import(f.archive);
    state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_ImportAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sqlite3CsvImport(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    const std::string table = (f.folder / "baseline.sqlite").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(table);
        Fixture::Shell("sqlite3 " + table + " < " + f.tableSql);
        state.ResumeTiming();
        Fixture::Shell("sqlite3 " + table + " '.import --csv " + f.recordsCsv + " records'");
    }
    state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_Sqlite3CsvImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const RenderLocale& Locale()
{
    static const RenderLocale locale = RenderLocale::From(QLocale(QLocale::English, QLocale::UnitedStates));
    return locale;
}

void BM_ExportArchive(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    const std::string out = (f.folder / "archive.csv").string();
    for (auto _ : state) {
        auto opened = ArchiveFile::Open(f.archive, ArchiveFile::Use::Read);
        CsvStreamSink sink(CsvExportRequest(f.archive, out), Locale());
        ExportArchive(*std::get<std::unique_ptr<ArchiveFile>>(opened), {}, sink);
    }
    state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_ExportArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// qav1-decode's way: the capture decoded into the streaming CSV sink.
void BM_DecodeCapture(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    const std::string out = (f.folder / "decode.csv").string();
    for (auto _ : state) {
        auto decoder = std::make_unique<DecoderState>();
        CsvStreamSink sink(CsvExportRequest(f.capture, out), Locale());
        DecodeRun(*decoder, f.capture, {}, sink);
    }
    state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_DecodeCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
