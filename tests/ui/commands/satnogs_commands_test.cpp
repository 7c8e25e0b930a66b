// "File" > "Pull from SatNOGS…" and "Share with SatNOGS…" against a SatNOGS DB stand-in that
// the test starts on a free loopback port: pulled pages grow the archive on display at the
// record shown, Esc stops a pull that waits, and "Share now" sends this station's own
// receptions, each once.
#include "satnogs_commands.h"

#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"

#include "window_fixtures.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <vector>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

constexpr std::int32_t kPassStart = 1292769192;  // 19.12.2010 14:33:12 on the satellite's clock
constexpr std::uint64_t kHeardMs = 1'683'099'536'000;  // 2023-05-03T07:38:56.000Z

// Every beacon is built the same way and differs only in the satellite time passed in, which the
// window later shows as value 1 (see the "still a2" checks).
BeaconFrameBuilder Beacon(std::int32_t satelliteTime)
{
    BeaconFrameBuilder beacon;
    beacon.S32(29, satelliteTime).S32(37, 7);
    return beacon;
}

// Builds a KISS frame that carries a reception time: the leading byte 0x09, then ms in eight
// bytes, most significant first. Shift 56 takes the top byte and shift 0 the lowest.
std::vector<std::uint8_t> Timestamp(std::uint64_t ms)
{
    std::vector<std::uint8_t> content{0x09};
    for (int shift = 56; shift >= 0; shift -= 8) content.push_back(static_cast<std::uint8_t>(ms >> shift));
    return KissFrame(content);
}

// Pass A holds two beacons 30 s apart, and pass B starts 7200 s later. So kB2 is 14:33:12 + 7230 s
// = 16:33:42 on the same day, which is what the pull test reads for record 4.
const BeaconFrameBuilder kA1 = Beacon(kPassStart);
const BeaconFrameBuilder kA2 = Beacon(kPassStart + 30);
const BeaconFrameBuilder kB1 = Beacon(kPassStart + 7200);
const BeaconFrameBuilder kB2 = Beacon(kPassStart + 7230);

// The frame as SatNOGS DB holds it: from the first address byte on, in hex.
QString Hex(const BeaconFrameBuilder& beacon)
{
    // Drops the first content byte and keeps every byte after it, upper-case hex, to match the
    // stored frames.
    const std::vector<std::uint8_t> content = beacon.Content();
    return QByteArray(reinterpret_cast<const char*>(content.data()) + 1, static_cast<qsizetype>(content.size() - 1))
        .toHex()
        .toUpper();
}

}  // namespace

// Fixture for the SatNOGS commands. window_, commands_ and chooser_ come from ProgramTest, which
// StartProgram and EndProgram set up and tear down around each test.
class SatnogsCommandsTest : public ProgramTest {
    Q_OBJECT

private:
    MainWindow& Window() { return *window_; }
    SatnogsCommands& Satnogs() { return commands_->Satnogs(); }
    QString ArchivePath() const { return dir_->filePath(QStringLiteral("passes.sqlite")); }
    QString InDir(const QString& name) const { return dir_->filePath(name); }

    // The stand-in, with its frames: a1 heard by another observer, then b1 and b2.
    void StartStandIn(const QStringList& options = {})
    {
        const auto frame = [](const BeaconFrameBuilder& beacon, const char* time, const char* observer) {
            return QJsonObject{{"norad_cat_id", 99999}, {"frame", Hex(beacon)}, {"timestamp", time}, {"observer", observer}};
        };
        const QJsonArray frames{frame(kA1, "2024-03-01T10:00:00.125Z", "OBS-A"), frame(kB1, "2024-03-01T10:01:00Z", "OBS-B"),
                                frame(kB2, "2024-03-01T10:02:00Z", "OBS-B")};
        QFile file(InDir(QStringLiteral("frames.json")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(frames).toJson()) > 0);
        file.close();
        server_ = std::make_unique<QProcess>();
        server_->start(QStringLiteral(QAV1_PYTHON),
                       QStringList{QStringLiteral(QAV1_STANDIN), QStringLiteral("--frames"), InDir(QStringLiteral("frames.json")),
                                   QStringLiteral("--log"), InDir(QStringLiteral("standin.log")), QStringLiteral("--port-file"),
                                   InDir(QStringLiteral("standin.port"))} +
                           options);
        QVERIFY(server_->waitForStarted());
        // The check waits up to 30 s for a non-empty file, because the file can exist before the
        // port number is in it. If this or another QVERIFY fails, only this helper returns, so
        // url_ stays empty; each test therefore checks url_ right after the call.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(InDir(QStringLiteral("standin.port"))) &&
                                     QFileInfo(InDir(QStringLiteral("standin.port"))).size() > 0,
                                 30000);
        QFile port(InDir(QStringLiteral("standin.port")));
        QVERIFY(port.open(QIODevice::ReadOnly));
        url_ = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port.readAll().trimmed());
    }

    // The stand-in's log, one JSON object a request.
    QList<QJsonObject> Log() const
    {
        // A missing log gives an empty list.
        QList<QJsonObject> entries;
        QFile file(InDir(QStringLiteral("standin.log")));
        if (!file.open(QIODevice::ReadOnly)) return entries;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Splitting on '\n' leaves an empty piece after the last newline, and skipping it
            // keeps one entry per request.
            if (!line.isEmpty()) entries << QJsonDocument::fromJson(line).object();
        }
        return entries;
    }

    // An archive of pass A (a1, a2, heard by this station), on display.
    void ShowPassA()
    {
        std::vector<std::uint8_t> capture;
        // Each beacon follows a frame with its reception time: a1 at kHeardMs and a2 at 30 000 ms
        // later. These become the 07:38:56.000Z and 07:39:26.000Z the share test expects.
        for (const auto& frame : {Timestamp(kHeardMs), kA1.Kiss(), Timestamp(kHeardMs + 30'000), kA2.Kiss()}) {
            Append(capture, frame);
        }
        // The answers are queued before the action is triggered, because the import reads them
        // from chooser_ while it runs.
        chooser_.archiveAnswers << ArchivePath();
        chooser_.sourceAnswers << QStringList{WriteCapture(QStringLiteral("passA.kss"), capture)};
        Window().Actions().importArchive->trigger();
        QVERIFY(commands_->Archive().ShowsArchive());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 2"));
    }

    StationSettings Station() const
    {
        StationSettings station;
        station.callsign = QStringLiteral("MYCALL");
        station.latitude = 52.52;
        station.longitude = -13.405;
        station.noradId = 99999;
        station.shareFrames = true;
        station.dbUrl = url_;
        station.sidsUrl = url_ + QStringLiteral("/api/telemetry/");
        return station;
    }

private slots:
    void init()
    {
        qputenv("SATNOGS_DB_TOKEN", "standin-token");
        StartProgram();
    }
    void cleanup()
    {
        EndProgram();
        if (server_) {
            server_->kill();
            server_->waitForFinished();
            server_.reset();
        }
        url_.clear();
    }

    void pulledPagesGrowTheArchiveAtTheRecordShown()
    {
        StartStandIn();
        QVERIFY(!url_.isEmpty());
        StationSettings station = Station();
        Satnogs().SetStation(station);
        ShowPassA();
        // Record 2 (a2) is shown. After the pull the counter must still point at a2, now among
        // four records.
        Window().Navigator()->setValue(2);
        QSignalSpy finished(&Satnogs(), &SatnogsCommands::Finished);
        Satnogs().PullAction()->trigger();
        QVERIFY(Satnogs().IsRunning());
        // The pull runs in the background, and the test waits up to 60 s for its single Finished
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        // Two pages: a1 anew from OBS-A (not a new beacon), b1 and b2 new.
        QCOMPARE(Window().StatusLine()->text(),
                 QStringLiteral("Pulled from SatNOGS DB: 2 pages, 3 frames, 3 beacons, 2 new beacons, 3 new receptions"));
        // b1 and b2 are later than a2 and go behind it, so a2 stays record 2 of 4. a1 from OBS-A
        // adds a reception but no record.
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#2 / 4"));
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:33:42"));  // still a2
        Window().Navigator()->setValue(4);
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 16:33:42"));  // b2
        // Two logged requests, one for each page.
        const QList<QJsonObject> log = Log();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0][QStringLiteral("token_right")].toBool());
    }

    void pagesShowAsTheyArriveAndEscStopsThePull()
    {
        // The newest frames come first: page 1 holds b2 and b1; page 2 waits unanswered.
        StartStandIn({QStringLiteral("--hold-page"), QStringLiteral("2"), QStringLiteral("--held-file"),
                      InDir(QStringLiteral("held"))});
        QVERIFY(!url_.isEmpty());
        Satnogs().SetStation(Station());
        ShowPassA();
        Window().Navigator()->setValue(2);
        QSignalSpy finished(&Satnogs(), &SatnogsCommands::Finished);
        Satnogs().PullAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(InDir(QStringLiteral("held"))), 30000);
        // Page 1 is on display while the pull waits for page 2, at the record shown.
        QTRY_COMPARE_WITH_TIMEOUT(Window().Counter()->text(), QStringLiteral("#2 / 4"), 30000);
        // The hint appears while the pull is waiting, and only then does the test press Esc.
        QTRY_VERIFY_WITH_TIMEOUT(Window().StatusLine()->text().endsWith(QStringLiteral("(Esc cancels)")), 30000);
        QVERIFY(Satnogs().IsRunning());
        QTest::keyClick(&Window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        // Only page 1 (b2, b1) counts, and its two records stay on display after the cancel.
        QCOMPARE(Window().StatusLine()->text(),
                 QStringLiteral("Pull cancelled; the pages pulled before are kept: 1 pages, 2 frames, 2 beacons, "
                                "2 new beacons, 2 new receptions"));
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#2 / 4"));
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:33:42"));  // still a2
    }

    void shareNowSendsThisStationsReceptionsOnce()
    {
        StartStandIn({QStringLiteral("--fail-posts"), QStringLiteral("1")});
        QVERIFY(!url_.isEmpty());
        StationSettings station = Station();
        // With sharing off, Share now must refuse before any request, and the log later holds no
        // post from this step.
        station.shareFrames = false;
        Satnogs().SetStation(station);
        ShowPassA();  // imported as MYCALL's receptions
        // Nothing leaves the machine until sharing is turned on.
        Satnogs().ShareNowAction()->trigger();
        QCOMPARE(Window().StatusLine()->text(),
                 QStringLiteral("Nothing shared: the station settings need \"Share received frames with SatNOGS\" turned on"));
        QVERIFY(!Satnogs().IsRunning());
        station.shareFrames = true;
        Satnogs().SetStation(station);
        // Run 1 sends both receptions. Run 2 finds none left to send and reports 0, which proves
        // each reception goes out only once.
        for (int run = 1; run <= 2; ++run) {
            QSignalSpy finished(&Satnogs(), &SatnogsCommands::Finished);
            Satnogs().ShareNowAction()->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
            QCOMPARE(Window().StatusLine()->text(), QStringLiteral("Shared with SatNOGS: %1 receptions of MYCALL sent to %2")
                                                         .arg(run == 1 ? 2 : 0)
                                                         .arg(url_ + QStringLiteral("/api/telemetry/")));
        }
        // One refused try, then a1 and a2, each with its own time.
        QList<QPair<int, QString>> posts;
        // No pull happens in this test, so every logged request is a post. Each is reduced to its
        // status, frame and time.
        for (const QJsonObject& entry : Log()) {
            const QJsonObject form = entry[QStringLiteral("form")].toObject();
            posts << qMakePair(entry[QStringLiteral("status")].toInt(),
                               form[QStringLiteral("frame")].toString() + QLatin1Char(' ') +
                                   form[QStringLiteral("timestamp")].toString());
        }
        const QString a1 = Hex(kA1) + QStringLiteral(" 2023-05-03T07:38:56.000Z");
        const QString a2 = Hex(kA2) + QStringLiteral(" 2023-05-03T07:39:26.000Z");
        QCOMPARE(posts, (QList<QPair<int, QString>>{{503, a1}, {201, a1}, {201, a2}}));
    }

    void stationIsKeptInTheSettings()
    {
        const QString path = InDir(QStringLiteral("station.conf"));
        {
            // Written in its own scope, so this QSettings is gone before the file is read back by
            // a second one.
            QSettings settings(path, QSettings::IniFormat);
            Station().Write(settings);
        }
        QSettings settings(path, QSettings::IniFormat);
        const StationSettings read = StationSettings::Read(settings);
        QCOMPARE(read.callsign, QStringLiteral("MYCALL"));
        QCOMPARE(read.latitude, std::optional(52.52));
        QCOMPARE(read.longitude, std::optional(-13.405));
        QCOMPARE(read.noradId, qint64{99999});
        QVERIFY(read.shareFrames);
        QCOMPARE(read.sidsUrl, url_ + QStringLiteral("/api/telemetry/"));
        // Values that cannot be meant are left unset: sharing stays off without a callsign.
        settings.setValue(QStringLiteral("Station/latitude"), 95);
        settings.setValue(QStringLiteral("Station/longitude"), QStringLiteral("east"));
        settings.setValue(QStringLiteral("Station/callsign"), QStringLiteral("MY CALL"));
        const StationSettings bad = StationSettings::Read(settings);
        QCOMPARE(bad.latitude, std::nullopt);
        QCOMPARE(bad.longitude, std::nullopt);
        QVERIFY(bad.callsign.isEmpty());
        // MissingForShare names what sharing still needs, here the callsign emptied above.
        QCOMPARE(bad.MissingForShare(), std::optional(QStringLiteral("the station's callsign")));
    }

private:
    std::unique_ptr<QProcess> server_;
    QString url_;
};

QTEST_MAIN(SatnogsCommandsTest)
#include "satnogs_commands_test.moc"
