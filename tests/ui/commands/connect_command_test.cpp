// "File" > "Connect to TNC…" through the main window, against a KISS TCP server started by
// the test: records arrive as Follow Capture's do, the status line tells the link's state,
// "Disconnect" completes the recording and the export, host and port are remembered.
#include "connect_command.h"
#include "scratch_folder.h"

#include "csv_export.h"
#include "decode_run.h"
#include "frame_builder.h"
#include "kiss_test_server.h"
#include "main_window.h"
#include "program_commands.h"
#include "program_settings.h"

#include "test_files.h"
#include "test_locales.h"
#include "window_fixtures.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <netdb.h>
#include <thread>
#include <optional>
#include <vector>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Beacon r (0, 1, ...) has the satellite clock 19.12.2010 14:33:12 plus 60 r seconds.
Bytes Beacons(int first, int last)
{
    Bytes bytes;
    for (int r = first; r <= last; ++r) Append(bytes, BeaconFrameBuilder().S32(29, 1292769192 + 60 * r).Kiss());
    return bytes;
}

// Answers the dialog in the user's place and keeps what it proposed.
class ScriptedTncChooser final : public TncChooser {
public:
    std::optional<TncChoice> ChooseTnc(QWidget* /*parent*/, const TncChoice& proposal) override
    {
        proposals.push_back(proposal);
        if (answers.empty()) return std::nullopt;
        const TncChoice answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

    std::vector<TncChoice> answers;
    std::vector<TncChoice> proposals;
};

}  // namespace

class ConnectCommandTest : public ProgramTest {
    Q_OBJECT

private:
    ConnectCommand& Link() { return commands_->Connect(); }
    QString Status() const { return window_->StatusLine()->text(); }
    QString Counter() const { return window_->Counter()->text(); }

    void ConnectTo(std::uint16_t port, const QString& recording)
    {
        tncChooser_.answers.push_back(TncChoice{.host = QStringLiteral("127.0.0.1"), .port = port, .recordingPath = recording});
        Link().ConnectAction()->trigger();
    }

    // The CSV export a plain run writes for a capture.
    QByteArray PlainExport(const QString& capture)
    {
        DecoderState plain;
        const QString path = dir_->filePath(QStringLiteral("plain.csv"));
        const ExportStep exportStep = [&](const std::string& name, const RecordTable& table, const ExportContext&) {
            return WriteCsvExportFile(path.toStdString(), name, table, FixedLocale());
        };
        DecodeRun(plain, capture.toStdString(), {}, exportStep, {});
        return Contents(path);
    }

    ScratchFolder config_;
    ScriptedTncChooser tncChooser_;

private slots:
    void initTestCase()
    {
        // What the dialog remembers goes to a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    void init()
    {
        // Every test starts as a first run: nothing remembered.
        ProgramSettings().remove(QStringLiteral("tnc"));
        StartProgram();
        tncChooser_ = ScriptedTncChooser();
        Link().SetChooser(&tncChooser_);
        Link().SetExportInterval(std::chrono::hours(1));  // tests ask for exports themselves
        Link().SetLinkOptions(LinkOptions{.firstRetryWait = std::chrono::milliseconds(20)});
    }

    void cleanup() { EndProgram(); }

    // Records arrive over two connections; the display moves to the newest only while it
    // shows the last one; "Disconnect" completes the recording and writes the export.
    void recordsArriveAsTheyComeThenDisconnect()
    {
        const Bytes first = Beacons(0, 2);
        const Bytes second = Beacons(3, 4);
        KissTestServer server({ServedConnection{first, ConnectionEnd::Close}, ServedConnection{second, ConnectionEnd::HoldOpen}},
                              8);
        const QString recording = dir_->filePath(QStringLiteral("live.kss"));
        // Time for the test to look between the two connections; the recording holds the
        // received bytes alone, to be compared with what was served.
        Link().SetLinkOptions(LinkOptions{.firstRetryWait = std::chrono::seconds(2),
                                          .longestRetryWait = std::chrono::seconds(2),
                                          .stampRecording = false});
        ConnectTo(server.Port(), recording);
        QVERIFY(Link().IsConnected());
        QVERIFY(!Link().ConnectAction()->isEnabled());
        QVERIFY(Link().DisconnectAction()->isEnabled());

        const QString reconnecting = QStringLiteral("    (reconnecting to 127.0.0.1:%1 in 2 s: the TNC closed the connection)")
                                         .arg(server.Port());
        QTRY_COMPARE_WITH_TIMEOUT(Status(), recording + reconnecting, 10000);
        QCOMPARE(decoder_->records.Count(), 3u);
        QCOMPARE(Counter(), QStringLiteral("#3 / 3"));
        window_->Navigator()->setValue(1);  // the user looks at the first record
        QTRY_COMPARE_WITH_TIMEOUT(decoder_->records.Count(), 5u, 10000);
        QCOMPARE(Counter(), QStringLiteral("#1 / 5"));
        QCOMPARE(window_->Navigator()->maximum(), 5);
        const QString connected = QStringLiteral("    (connected to 127.0.0.1:%1, %2 bytes received)")
                                      .arg(server.Port())
                                      .arg(first.size() + second.size());
        QTRY_COMPARE_WITH_TIMEOUT(Status(), recording + connected, 10000);

        Link().DisconnectAction()->trigger();
        QVERIFY(!Link().IsConnected());
        QVERIFY(Link().ConnectAction()->isEnabled());
        QCOMPARE(Status(), recording + QStringLiteral("    (disconnected from 127.0.0.1:%1)").arg(server.Port()));
        Bytes served = first;
        Append(served, second);
        QCOMPARE(Contents(recording), QByteArray(reinterpret_cast<const char*>(served.data()), qsizetype(served.size())));
        QCOMPARE(Link().ExportsWritten(), 1);
        QCOMPARE(Contents(dir_->filePath(QStringLiteral("live.csv"))), PlainExport(recording));
        QCOMPARE(ChosenPath(), recording);  // the TLM report goes next to the recording
    }

    // A TNC that cannot be reached: the status line says so, with the reason and the wait.
    void aTncThatCannotBeReachedIsTriedAgain()
    {
        const std::uint16_t port = KissTestServer({}, 0).Port();  // listened at, then let go
        const QString recording = dir_->filePath(QStringLiteral("nothing.kss"));
        ConnectTo(port, recording);
        QTRY_VERIFY_WITH_TIMEOUT(
            Status().startsWith(recording + QStringLiteral("    (reconnecting to 127.0.0.1:%1 in ").arg(port)), 10000);
        QVERIFY2(Status().endsWith(QStringLiteral(": Connection refused)")), qPrintable(Status()));
        QVERIFY(Link().IsConnected());  // still trying
        Link().DisconnectAction()->trigger();
        QCOMPARE(decoder_->records.Count(), 0u);
        QCOMPARE(Counter(), QStringLiteral("#0 / 0"));
    }

    // The dialog proposes 127.0.0.1:8001 at first, then the host and port chosen last and a
    // new recording in the folder recorded to last; a cancel starts nothing.
    void hostAndPortAreRemembered()
    {
        tncChooser_.answers.clear();
        Link().ConnectAction()->trigger();
        QCOMPARE(tncChooser_.proposals.size(), std::size_t{1});
        QCOMPARE(tncChooser_.proposals[0].host, QStringLiteral("127.0.0.1"));
        QCOMPARE(tncChooser_.proposals[0].port, 8001);
        QVERIFY(!Link().IsConnected());

        KissTestServer server({ServedConnection{Beacons(0, 0), ConnectionEnd::HoldOpen}}, 3);
        const QString recording = dir_->filePath(QStringLiteral("first.kss"));
        tncChooser_.answers.push_back(TncChoice{.host = QStringLiteral("localhost"), .port = server.Port(), .recordingPath = recording});
        Link().ConnectAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(decoder_->records.Count(), 1u, 10000);
        Link().DisconnectAction()->trigger();

        EndProgram();
        StartProgram();
        Link().SetChooser(&tncChooser_);
        Link().ConnectAction()->trigger();
        QCOMPARE(tncChooser_.proposals.size(), std::size_t{3});
        QCOMPARE(tncChooser_.proposals[2].host, QStringLiteral("localhost"));
        QCOMPARE(tncChooser_.proposals[2].port, int(server.Port()));
        QCOMPARE(QFileInfo(tncChooser_.proposals[2].recordingPath).absolutePath(), QFileInfo(recording).absolutePath());
        QVERIFY(tncChooser_.proposals[2].recordingPath.endsWith(QStringLiteral(".kss")));
        QVERIFY(!QFileInfo::exists(tncChooser_.proposals[2].recordingPath));
    }

    // A link started while an archive is on display puts its own records there: the
    // navigator, the values and the TLM report are the link's, not the archive's.
    void aLinkAfterAnArchiveTakesTheWindow()
    {
        const QString archive = dir_->filePath(QStringLiteral("passes.sqlite"));
        chooser_.archiveAnswers << archive;
        chooser_.sourceAnswers << QStringList{WriteCapture(QStringLiteral("old.kss"), Beacons(10, 14))};
        window_->Actions().importArchive->trigger();
        QVERIFY(commands_->Archive().ShowsArchive());
        QCOMPARE(Counter(), QStringLiteral("#1 / 5"));

        KissTestServer server({ServedConnection{Beacons(0, 2), ConnectionEnd::HoldOpen}}, 9);
        const QString recording = dir_->filePath(QStringLiteral("pass.kss"));
        ConnectTo(server.Port(), recording);
        QTRY_COMPARE_WITH_TIMEOUT(decoder_->records.Count(), 3u, 10000);
        QVERIFY(!commands_->Archive().ShowsArchive());
        QTRY_COMPARE(Counter().section(u'/', 1).trimmed(), QStringLiteral("3"));
        window_->Navigator()->setValue(3);
        QCOMPARE(window_->ValueText(1), QStringLiteral("19.12.2010 14:35:12"));  // beacon 2: 120 s on
        QCOMPARE(commands_->WriteTlmFile().path, dir_->filePath(QStringLiteral("pass.tlm")));
        Link().DisconnectAction()->trigger();
    }

    // While records arrive, the export is rewritten no more often than the interval; an
    // "Open" ends the link first, with its export and recording complete.
    void exportWhileConnectedAndOpenEndsTheLink()
    {
        KissTestServer server({ServedConnection{Beacons(0, 3), ConnectionEnd::HoldOpen}}, 5);
        const QString recording = dir_->filePath(QStringLiteral("pass.kss"));
        Link().SetExportInterval(std::chrono::milliseconds(0));
        ConnectTo(server.Port(), recording);
        QTRY_COMPARE_WITH_TIMEOUT(decoder_->records.Count(), 4u, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Link().ExportsWritten() >= 1, 10000);
        QCOMPARE(Contents(dir_->filePath(QStringLiteral("pass.csv"))), PlainExport(recording));

        const QString other = WriteCapture(QStringLiteral("other.kss"), Beacons(7, 8));
        Open(other);
        QVERIFY(!Link().IsConnected());
        QCOMPARE(decoder_->records.Count(), 2u);
        // The recording is complete: its four beacons, each with the time it arrived.
        DecoderState again;
        const RunResult recorded = DecodeRun(again, recording.toStdString(), {}, ExportStep{}, {});
        QCOMPARE(recorded.recordCount, 4u);
        QCOMPARE(recorded.receptionTimes, std::uint64_t{4});
    }

    // A host name whose lookup takes long: the window goes on answering while the link
    // waits for it, and reads the TNC once the name is found.
    void aSlowLookupLeavesTheWindowAnswering()
    {
        KissTestServer server({ServedConnection{Beacons(0, 0), ConnectionEnd::HoldOpen}}, 4);
        auto released = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        LinkOptions options{.firstRetryWait = std::chrono::milliseconds(20)};
        // As slow as a resolver that waits for an answer: 2 s, unless the test lets it go on.
        options.resolver = [released, finished](const std::string& host, const std::string& port, addrinfo** found) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!*released && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, found);
            *finished = true;
            return status;
        };
        Link().SetLinkOptions(options);
        ConnectTo(server.Port(), dir_->filePath(QStringLiteral("slow.kss")));
        QVERIFY2(!*finished, "the window waited for the lookup");
        QCOMPARE(Link().Phase(), LinkPhase::Connecting);
        bool answered = false;
        QTimer::singleShot(0, this, [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 1000);
        QVERIFY2(!*finished, "the window answered only once the lookup was over");
        *released = true;
        QTRY_COMPARE_WITH_TIMEOUT(decoder_->records.Count(), 1u, 10000);
        QVERIFY(ReceptionTime(decoder_->records.Slot(1)).has_value());
        Link().DisconnectAction()->trigger();
    }
};

QTEST_MAIN(ConnectCommandTest)
#include "connect_command_test.moc"
