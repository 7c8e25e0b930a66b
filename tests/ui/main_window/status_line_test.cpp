// The status line: a message stands whole where it fits; a long path gives way in its
// middle, never what is said of it; a passing message gives way to the lasting one.
#include "status_line.h"

#include "fitted_font.h"
#include "window_style.h"

#include <QtTest>

using namespace qav1;

namespace {

const QChar kEllipsis(0x2026);

// As the main window places it: 9255 twips by 285.
constexpr int kLineWidth = 617;
constexpr int kLineHeight = 19;

// Room for text inside the line: its width less the two pixels a line edit keeps clear on
// either side (it has no border).
constexpr int kRoom = kLineWidth - 2 * 2;

QString LongPath(const QString& fileName)
{
    return QStringLiteral("/home/operator/ground-station/passes/2010-12-19/") + QString(60, u'x') + u'/' + fileName;
}

}  // namespace

class StatusLineTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StatusLine> line_;

private slots:
    void init()
    {
        line_ = std::make_unique<StatusLine>();
        line_->SetBaseFont(FormFont(8.25));
        line_->resize(kLineWidth, kLineHeight);
    }

    void cleanup() { line_.reset(); }

    void aLongPathIsShortenedInItsMiddleNeverTheNote_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short message") << "/tmp/pass1.kss" << "    (following)" << false;
        QTest::newRow("long capture path, export not written")
            << LongPath(QStringLiteral("pass1.kss")) << "    (CSV export not written: Permission denied)" << true;
        QTest::newRow("long report path, nothing to report")
            << LongPath(QStringLiteral("pass1.tlm")) << " not written: no record on display" << true;
        QTest::newRow("long path alone") << LongPath(QStringLiteral("pass1.kss")) << "" << true;
    }

    void aLongPathIsShortenedInItsMiddleNeverTheNote()
    {
        QFETCH(QString, path);
        QFETCH(QString, note);
        QFETCH(bool, shortened);
        const QString whole = path + note;
        line_->ShowLasting(whole, path);
        const QString shown = line_->ShownText();
        QCOMPARE(line_->text(), whole);
        QCOMPARE(line_->toolTip(), whole);
        QVERIFY2(TextWidth(line_->font(), shown) <= kRoom, qPrintable(shown));
        QCOMPARE(line_->font(), FormFont(8.25));  // the path gave way: no narrower font
        if (!shortened) {
            QCOMPARE(shown, whole);
            return;
        }
        // The note stands whole after the path, which keeps its start and its file name.
        const QString fileName = path.section(u'/', -1);
        QVERIFY2(shown.endsWith(fileName + note), qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("/home/operator/")), qPrintable(shown));
        QCOMPARE(shown.count(kEllipsis), 1);
        QVERIFY(shown.size() < whole.size());
    }

    // A note wider than the whole line: the line keeps its font, the file's name stays
    // readable and the words are cut at their end instead.
    void aNoteWiderThanTheLineLeavesTheFileNameReadable_data()
    {
        const QString note = QStringLiteral("    (reading stopped early at byte 4294967296: Input/output error; "
                                            "12345678 records decoded)    (CSV export not written: Permission denied)");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shownPath");  // the path as it must stand, whole or shortened
        QTest::newRow("short path, whole") << "" << "/tmp/pass1.kss" << note << "/tmp/pass1.kss";
        QTest::newRow("long path, its folders shortened")
            << "" << LongPath(QStringLiteral("pass1.kss")) << note << "/pass1.kss";
        QTest::newRow("words before the path")
            << "The report " << "/tmp/pass1.tlm" << QStringLiteral(" could not be written:") + note << "/tmp/pass1.tlm";
        const QString longName = QString(120, u'n') + QStringLiteral(".kss");
        QTest::newRow("a name longer than the line") << "" << QStringLiteral("/tmp/") + longName << note << ".kss";
    }

    void aNoteWiderThanTheLineLeavesTheFileNameReadable()
    {
        QFETCH(QString, before);
        QFETCH(QString, path);
        QFETCH(QString, after);
        QFETCH(QString, shownPath);
        const QString whole = before + path + after;
        QVERIFY(TextWidth(FormFont(8.25), kEllipsis + after) > kRoom);
        line_->ShowLasting(whole, path);
        const QString shown = line_->ShownText();
        QCOMPARE(line_->font(), FormFont(8.25));
        QVERIFY2(TextWidth(line_->font(), shown) <= kRoom, qPrintable(shown));
        QVERIFY2(shown.startsWith(before), qPrintable(shown));
        QVERIFY2(shown.contains(shownPath), qPrintable(shown));
        // The path keeps a third of the line (less what its last cut glyph leaves unused):
        // never a bare mark.
        const QString pathPart = shown.mid(before.size(), shown.indexOf(shownPath) + shownPath.size() - before.size());
        QVERIFY2(TextWidth(line_->font(), pathPart) >= std::min(TextWidth(line_->font(), path), kRoom / 4),
                 qPrintable(pathPart));
        // What is said of it is cut at its end.
        QVERIFY2(shown.endsWith(kEllipsis), qPrintable(shown));
        QCOMPARE(line_->toolTip(), whole);
    }

    void aPassingMessageGivesWayToTheLastingOne()
    {
        line_->SetPassingTime(std::chrono::milliseconds(30));
        line_->ShowLasting(QStringLiteral("/tmp/pass1.kss"), QStringLiteral("/tmp/pass1.kss"));
        line_->ShowPassing(QStringLiteral("/tmp/pass1.tlm written"), QStringLiteral("/tmp/pass1.tlm"));
        QCOMPARE(line_->text(), QStringLiteral("/tmp/pass1.tlm written"));
        QVERIFY(line_->ShowsPassing());
        QTRY_COMPARE(line_->text(), QStringLiteral("/tmp/pass1.kss"));
        QCOMPARE(line_->toolTip(), QStringLiteral("/tmp/pass1.kss"));
        QVERIFY(!line_->ShowsPassing());

        // A lasting message that comes meanwhile takes the line at once and stays.
        line_->ShowPassing(QStringLiteral("/tmp/pass1.tlm written"));
        line_->ShowLasting(QStringLiteral("/tmp/pass2.kss"));
        QVERIFY(!line_->ShowsPassing());
        QTest::qWait(60);
        QCOMPARE(line_->text(), QStringLiteral("/tmp/pass2.kss"));
    }

    void theLineTakesNoFocusAndNoDrop()
    {
        QCOMPARE(line_->focusPolicy(), Qt::NoFocus);
        QVERIFY(!line_->acceptDrops());
        QVERIFY(line_->isReadOnly());
    }
};

QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
