/*
 * Tests WriteTlmReport, which writes window texts as a fixed-width report with CRLF line ends, and
 * TlmReport, which places that report beside a capture file and reports what happened. WindowTexts
 * supplies 150 label, value and unit texts. Written writes them into a memory buffer, and Lines
 * splits the result on CRLF while checking every line end. The tests cover the head lines, column
 * padding, texts that overflow their columns, entries left out of the report, code-page encoding,
 * refusal when texts are too few, and the file outcomes: no input path, replacing an earlier
 * report, and refusing to touch the capture or a file that is not a report.
 */
#include "tlm_report.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <array>

namespace qav1 {
namespace {

constexpr int kIndexes = 150;

// Window texts for indexes 0..149: index 0 and 149 empty like the window's placeholders,
// the rest short texts that fit their columns unless a test lengthens them.
struct WindowTexts {
    std::array<QString, kIndexes> labels;
    std::array<QString, kIndexes> values;
    std::array<QString, kIndexes> units;

    WindowTexts()
    {
        // Starting at 1 and stopping before 149 leaves indexes 0 and 149 empty.
        for (int i = 1; i < kIndexes - 1; ++i) {
            labels[i] = QStringLiteral("Label %1").arg(i);
            values[i] = QString::number(i * 10);
            units[i] = QStringLiteral("u%1").arg(i);
        }
    }

    // The credit is fixed to "credit" so the banner line is predictable. An empty satelliteTime is
    // the default.
    TlmReportTexts Report(const QString& satelliteTime = {}) const
    {
        return {.credit = QStringLiteral("credit"), .satelliteTime = satelliteTime,
                .labels = labels, .values = values, .units = units};
    }
};

QByteArray Written(const TlmReportTexts& texts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteTlmReport(buffer, texts));
    return buffer.data();
}

// Splitting on '\n' must leave one empty piece after the final line end, and each remaining line
// must end in '\r' before it is chopped. For example, "a\r\nb\r\n" becomes "a" and "b".
QList<QByteArray> Lines(const QByteArray& report)
{
    EXPECT_TRUE(report.endsWith("\r\n"));
    QList<QByteArray> lines = report.split('\n');
    EXPECT_TRUE(lines.takeLast().isEmpty());
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        line.chop(1);
    }
    return lines;
}

QByteArray Spaces(int n) { return QByteArray(n, ' '); }

TEST(TlmReportTest, HeadIsBannerRuleSatelliteTimeAndEmptyLine)
{
    const WindowTexts window;
    const QList<QByteArray> lines = Lines(Written(window.Report(QStringLiteral("19.12.2010 14:33:12"))));
    ASSERT_EQ(lines.size(), kTlmLineCount);
    EXPECT_EQ(lines[0], "QAV Telemetry Decoder   credit");
    // The rule under the banner is 49 '=' characters.
    EXPECT_EQ(lines[1], QByteArray(49, '='));
    EXPECT_EQ(lines[2], "Satellite Time: 19.12.2010 14:33:12");
    EXPECT_EQ(lines[3], "");
}

TEST(TlmReportTest, DefaultCreditIsTheProjects)
{
    const WindowTexts window;
    TlmReportTexts texts = window.Report();
    // A default-constructed TlmReportTexts supplies the default credit.
    texts.credit = TlmReportTexts{}.credit;
    EXPECT_TRUE(Written(texts).startsWith("QAV Telemetry Decoder   QAV-1 ground-station tools\r\n"));
}

TEST(TlmReportTest, EmptySatelliteTimeLeavesTheLabelWithItsTrailingSpace)
{
    const WindowTexts window;
    EXPECT_EQ(Lines(Written(window.Report()))[2], "Satellite Time: ");
}

TEST(TlmReportTest, TableLinesPadEveryColumnToItsWidth)
{
    const WindowTexts window;
    const QList<QByteArray> lines = Lines(Written(window.Report()));
    ASSERT_EQ(lines.size(), kTlmLineCount);
    // Index 0 is the empty placeholder: 32 + 10 + 10 spaces before the separator.
    EXPECT_EQ(lines[4], Spaces(52) + " |  " + "Label 1" + Spaces(25) + "10" + Spaces(8) + "u1" + Spaces(6));
    // Table line n holds index 2(n-4) on the left and 2(n-4)+1 on the right. The left half pads
    // the label to 32, the value to 10 and the unit to 10; the right half pads the unit only to 8.
    // Together with " |  " this gives 32+10+10+4+32+10+8 = 106 characters.
    EXPECT_EQ(lines[5], "Label 2" + Spaces(25) + "20" + Spaces(8) + "u2" + Spaces(8) + " |  " + "Label 3"
                            + Spaces(25) + "30" + Spaces(8) + "u3" + Spaces(6));
    EXPECT_EQ(lines[77], "Label 146" + Spaces(23) + "1460" + Spaces(6) + "u146" + Spaces(6) + " |  "
                             + "Label 147" + Spaces(23) + "1470" + Spaces(6) + "u147" + Spaces(4));
    for (int n = 4; n < kTlmLineCount; ++n)
        EXPECT_EQ(lines[n].size(), 106) << "line " << n + 1;
}

TEST(TlmReportTest, LongTextsStandWholeAndPushTheLineRight)
{
    WindowTexts window;
    window.labels[1] = QStringLiteral("Satellite Time     ");
    window.values[1] = QStringLiteral("19.12.2010 14:33:12");
    window.units[1] = QStringLiteral("s");
    window.values[2] = QStringLiteral("24855d 03:14:07");
    window.labels[3] = QString(40, u'L');
    window.units[4] = QStringLiteral("unit too long");
    const QList<QByteArray> lines = Lines(Written(window.Report()));
    // A text at or beyond its width gets no padding and is written whole. Here a 19-character
    // value runs straight into its unit, and only the remaining spaces of the unit column follow.
    EXPECT_EQ(lines[4], Spaces(52) + " |  Satellite Time     " + Spaces(13) + "19.12.2010 14:33:12" + "s" + Spaces(7));
    // The 15-character value and the 40-character label each push the next field right with no
    // space between them.
    EXPECT_EQ(lines[5], "Label 2" + Spaces(25) + "24855d 03:14:07" + "u2" + Spaces(8) + " |  " + QByteArray(40, 'L')
                            + "30" + Spaces(8) + "u3" + Spaces(6));
    // A 13-character unit runs directly into the " |  " separator.
    EXPECT_TRUE(lines[6].startsWith("Label 4" + Spaces(25) + "40" + Spaces(8) + "unit too long |  Label 5"));
}

TEST(TlmReportTest, EntriesAfter147AreNotInTheReport)
{
    WindowTexts window;
    // Index 148 lies past the last written pair, so its texts must not appear anywhere in the
    // report.
    window.labels[148] = QStringLiteral("Command Queue      ");
    window.values[148] = QStringLiteral("99999");
    const QByteArray report = Written(window.Report());
    EXPECT_FALSE(report.contains("Command Queue"));
    EXPECT_FALSE(report.contains("99999"));
}

TEST(TlmReportTest, TextsAreWrittenInTheSystemCodePage)
{
    WindowTexts window;
    window.units[5] = QStringLiteral("\u00b0C");
    // The degree sign must appear as its toLocal8Bit bytes, not as UTF-16.
    EXPECT_TRUE(Written(window.Report()).contains(QStringLiteral("\u00b0C").toLocal8Bit()));
}

TEST(TlmReportTest, TooFewTextsWriteNothing)
{
    const WindowTexts window;
    TlmReportTexts texts = window.Report();
    // With units cut to kTlmLastIndex entries, the writer returns false before writing anything,
    // not even the banner.
    texts.units = texts.units.first(kTlmLastIndex);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(WriteTlmReport(buffer, texts));
    EXPECT_TRUE(buffer.data().isEmpty());
}

class TlmReportFileTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        // An unreadable file yields empty contents, which then fails any comparison with expected
        // bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each test gets its own temporary folder, removed when the fixture is destroyed.
    QTemporaryDir dir_;
    WindowTexts window_;
};

TEST_F(TlmReportFileTest, EmptyCapturePathWritesNothing)
{
    const TlmOutcome outcome = TlmReport(QString(), window_.Report());
    EXPECT_EQ(outcome.kind, TlmOutcome::Kind::NoInputFile);
    EXPECT_EQ(outcome.StatusText(), "no input file");
    // The folder must stay empty, which shows that no file was created for a missing path.
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(TlmReportFileTest, WritesNextToTheCaptureAndReplacesAnEarlierReport)
{
    const QString capture = PathOf(QStringLiteral("pass1.kss"));
    const QString report = PathOf(QStringLiteral("pass1.tlm"));
    {
        QFile old(report);  // an earlier, longer report of this program
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The 20000 extra bytes make the old file longer than the new report. The exact comparison
        // below therefore shows the file was replaced whole rather than overwritten in place.
        old.write(Written(window_.Report(QStringLiteral("an earlier satellite time"))) + QByteArray(20000, 'x'));
    }
    const TlmOutcome outcome = TlmReport(capture, window_.Report(QStringLiteral("sat")));
    EXPECT_EQ(outcome.kind, TlmOutcome::Kind::Written);
    // The report path is the capture path with its suffix changed to .tlm.
    EXPECT_EQ(outcome.path, report);
    EXPECT_EQ(outcome.StatusText(), report + " written");
    EXPECT_EQ(Contents(report), Written(window_.Report(QStringLiteral("sat"))));
}

TEST_F(TlmReportFileTest, ReportPathNamingTheCaptureLeavesTheCaptureAlone)
{
    // Because the capture is itself named .tlm, the report path equals the capture path. The
    // writer must refuse, and the capture's bytes must stay as they were.
    const QString capture = PathOf(QStringLiteral("pass1.tlm"));
    {
        QFile file(capture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xc0\x00\xc0", 3);
    }
    const TlmOutcome outcome = TlmReport(capture, window_.Report());
    EXPECT_EQ(outcome.kind, TlmOutcome::Kind::NotWritten);
    EXPECT_EQ(outcome.path, capture);
    EXPECT_TRUE(outcome.StatusText().startsWith(capture + " not written: "));
    EXPECT_EQ(Contents(capture), QByteArray("\xc0\x00\xc0", 3));
}

TEST_F(TlmReportFileTest, UncreatableReportIsReportedInTheSystemsWords)
{
    const QString capture = PathOf(QStringLiteral("no-such-folder/pass1.kss"));
    const TlmOutcome outcome = TlmReport(capture, window_.Report());
    EXPECT_EQ(outcome.kind, TlmOutcome::Kind::NotWritten);
    EXPECT_EQ(outcome.path, PathOf(QStringLiteral("no-such-folder/pass1.tlm")));
    // The reason is the system's text for a missing folder, decoded from local 8-bit.
    EXPECT_EQ(outcome.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(outcome.StatusText(), outcome.path + " not written: " + outcome.reason);
}

TEST_F(TlmReportFileTest, FileOfTheUsersAtTheReportNameIsLeftAlone)
{
    const QString capture = PathOf(QStringLiteral("station.2024-05-01.kss"));
    // A capture name with more than one dot maps to the part before the first dot plus .tlm.
    const QString report = PathOf(QStringLiteral("station.tlm"));
    const QByteArray users = "the user's own notes\r\n";
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(users);
    }
    const TlmOutcome outcome = TlmReport(capture, window_.Report());
    EXPECT_EQ(outcome.kind, TlmOutcome::Kind::NotWritten);
    // A file at that path that is not an earlier report is refused with this fixed reason, and its
    // contents stay untouched.
    EXPECT_EQ(outcome.reason, "a file that is not an earlier report of this program stands there; it is left as it is");
    EXPECT_EQ(Contents(report), users);
}

}  // namespace
}  // namespace qav1
