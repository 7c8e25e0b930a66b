#include "pg_test_server.h"

#include "pg_db.h"

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>

namespace qav1::testsupport {

namespace {

// The server of this test program, stopped when the program ends.
class PgTestServer {
public:
    PgTestServer()
    {
        // A short path: the socket's name must fit in 107 bytes.
        dir_ = std::make_unique<QTemporaryDir>("/tmp/qav1-pg-XXXXXX");
        if (!dir_->isValid()) {
            whyNot_ = "no scratch folder";
            return;
        }
        QProcess start;
        start.start(Script(), {"start", dir_->path()});
        if (!start.waitForFinished(120'000)) {
            whyNot_ = "pg_scratch_server.sh did not finish";
            return;
        }
        if (start.exitCode() != 0) {
            whyNot_ = start.readAllStandardError().trimmed().toStdString();
            return;
        }
        started_ = true;
        connection_ = start.readAllStandardOutput().trimmed().toStdString();
    }
    ~PgTestServer()
    {
        if (started_) QProcess::execute(Script(), {"stop", dir_->path()});
    }

    std::optional<std::string> NewDatabase(std::string& whyNot)
    {
        if (!started_) {
            whyNot = whyNot_;
            return std::nullopt;
        }
        static std::atomic<int> made{0};
        const std::string name = "archive_" + std::to_string(++made);
        try {
            PgDb(connection_).Execute("CREATE DATABASE " + name);
        } catch (const DbError& error) {
            whyNot = error.what();
            return std::nullopt;
        }
        std::string connection = connection_;
        connection.replace(connection.find("dbname=postgres"), std::string("dbname=postgres").size(),
                           "dbname=" + name);
        return connection;
    }

private:
    static QString Script() { return QStringLiteral(QAV1_TEST_SUPPORT_DIR "/pg_scratch_server.sh"); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::string connection_;
    std::string whyNot_;
    bool started_ = false;
};

}  // namespace

std::string DatabaseName(const testing::TestParamInfo<ArchiveDatabase>& info)
{
    return info.param == ArchiveDatabase::Sqlite ? "Sqlite" : "Postgres";
}

std::optional<std::string> NewPgDatabase(std::string& whyNot)
{
    static PgTestServer server;
    return server.NewDatabase(whyNot);
}

}  // namespace qav1::testsupport
