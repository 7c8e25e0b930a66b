// Every value, counter and caption of the windows legible: whole in its box with the font
// the box really uses, elided where it cannot be whole, named whole by the tooltip, and
// readable in light and dark colour schemes.
#include "main_window.h"

#include "entry_catalogue.h"
#include "eliding_label.h"
#include "entry_chart.h"
#include "fitted_font.h"
#include "info_window.h"
#include "status_line.h"
#include "renderings.h"
#include "window_colours.h"
#include "window_rows.h"
#include "window_style.h"

#include "screenshot_support.h"
#include "window_fixtures.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QValueAxis>
#include <QtTest>

#include <memory>

using namespace qav1;
using qav1::testsupport::DarkScheme;

namespace {

// The entries whose value boxes stand on screen: the 55 rows and the satellite time.
QList<int> VisibleEntries()
{
    QList<int> entries{1};
    for (const WindowRow& row : WindowRows()) entries << row.entry;
    return entries;
}

// Room for text inside a line edit: its width less the style's border and the two pixels
// a line edit keeps clear on either side.
int RoomInside(const QLineEdit& box)
{
    const int border = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box) : 0;
    return box.width() - 2 * border - 2 * 2;
}

// The box's border takes at most this many pixels on each side.
constexpr int kBorderInset = 2;

// First and last pixel column inside the border where the text left ink: pixels far from
// the background colour. {-1, -1} when there is none.
std::pair<int, int> InkColumns(const QImage& picture, const QColor& background)
{
    int first = -1, last = -1;
    for (int x = kBorderInset; x < picture.width() - kBorderInset; ++x) {
        for (int y = kBorderInset; y < picture.height() - kBorderInset; ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                               + std::abs(pixel.blue() - background.blue());
            if (distance > 200) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The colours a widget's text is drawn on: its own base or face where it fills it, else
// what lies beneath; inside the chart, the chart's face, every colour of its gradient.
QList<QColor> BackgroundsOf(const QWidget& widget)
{
    for (const QWidget* at = &widget; at != nullptr; at = at->parentWidget()) {
        if (const auto* chart = qobject_cast<const QChartView*>(at)) {
            const QBrush face = chart->chart()->backgroundBrush();
            if (face.gradient() == nullptr) return {face.color()};
            QList<QColor> stops;
            for (const QGradientStop& stop : face.gradient()->stops()) stops << stop.second;
            return stops;
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(at)) {
            const QColor base = edit->palette().color(QPalette::Base);
            if (base.alpha() == 255) return {base};
            continue;
        }
        if (at->autoFillBackground() || at->isWindow()) return {at->palette().color(at->backgroundRole())};
    }
    return {widget.palette().color(QPalette::Window)};
}

// A colour that may be partly transparent, as drawn over the background.
QColor Over(const QColor& colour, const QColor& background)
{
    const double a = colour.alphaF();
    const auto mix = [a](double c, double b) { return float(c * a + b * (1.0 - a)); };
    return QColor::fromRgbF(mix(colour.redF(), background.redF()), mix(colour.greenF(), background.greenF()),
                            mix(colour.blueF(), background.blueF()));
}

// The status line keeps its text clear of the reception time at its right end.
int BottomBarReceptionWidth() { return 210; }

}  // namespace

class WindowLegibilityTest : public testsupport::WindowTest {
    Q_OBJECT

private:
    QPalette lightScheme_;

    void ShowWindow()
    {
        NewWindow();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The box shows the whole text: nothing elided, the text's width in the box's own font
    // within the room inside its border, and its ink inside the box.
    static void VerifyWhole(ValueBox& box, const QString& text)
    {
        const QString where = box.objectName() + u' ' + text;
        QCOMPARE(box.text(), text);
        QVERIFY2(!box.IsElided(), qPrintable(where));
        QCOMPARE(box.ShownText(), text);
        QVERIFY2(TextWidth(box.font(), text) <= RoomInside(box),
                 qPrintable(where + QStringLiteral(": %1 > %2").arg(TextWidth(box.font(), text)).arg(RoomInside(box))));
        const QImage picture = box.grab().toImage();
        const auto [first, last] = InkColumns(picture, box.palette().color(QPalette::Base));
        // A framed box keeps at least one clear column between the ink and the border.
        const int inset = box.hasFrame() ? kBorderInset + 1 : 0;
        QVERIFY2(first >= inset && last <= picture.width() - 1 - inset,
                 qPrintable(where + QStringLiteral(": ink %1..%2").arg(first).arg(last)));
        // The ink spans the text, not a clipped part of it.
        QVERIFY2(last - first + 1 >= TextWidth(box.font(), text) * 8 / 10, qPrintable(where));
    }

    // The box keeps its font; the text stands whole where it fits in it, else it is cut
    // with an elision mark and the tooltip still gives it whole.
    static void VerifyWholeOrElided(ValueBox& box, const QString& text)
    {
        const QString where = box.objectName() + u' ' + text;
        QVERIFY2(box.font() == box.BaseFont(), qPrintable(where));
        if (TextWidth(box.BaseFont(), text) <= RoomInside(box)) {
            VerifyWhole(box, text);
            return;
        }
        QCOMPARE(box.text(), text);
        QVERIFY2(box.IsElided(), qPrintable(where));
        QVERIFY2(box.ShownText().endsWith(QChar(0x2026)), qPrintable(where + u' ' + box.ShownText()));
        QVERIFY2(text.startsWith(box.ShownText().chopped(1)), qPrintable(where + u' ' + box.ShownText()));
        QVERIFY2(TextWidth(box.font(), box.ShownText()) <= RoomInside(box), qPrintable(where));
        QVERIFY2(box.toolTip().startsWith(text), qPrintable(where + u' ' + box.toolTip()));
    }

private slots:
    void initTestCase() { lightScheme_ = QApplication::palette(); }

    void cleanup()
    {
        EndWindow();
        QApplication::setPalette(lightScheme_);
    }

    void widestValuesStandWholeInEveryValueBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("10-digit count") << "4294967295";
        QTest::newRow("widest fixed2 of a 16-bit field times 16") << "1048560.00";
        QTest::newRow("most negative 16-bit fixed2") << "-32768.00";
        QTest::newRow("most negative 32-bit count") << "-2147483648";
        QTest::newRow("fixed2 with a decimal comma") << "1048560,00";
        QTest::newRow("8-digit fixed2 that lost its 6") << "64368.00";
        QTest::newRow("13-character byte counter") << "3854114427.00";
        QTest::newRow("flag") << "FALSE";
    }

    // Each value in the box's own font: whole where it fits, else cut with an elision mark,
    // never in a narrower or smaller font.
    void widestValuesStandWholeInEveryValueBox()
    {
        QFETCH(QString, text);
        ShowWindow();
        for (int entry : VisibleEntries()) {
            if (entry == 1) continue;  // the satellite time box has its own texts
            ValueBox& box = *window_->ValueBox(entry);
            box.setText(text);
            VerifyWholeOrElided(box, text);
        }
    }

    void widestCountersStandWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("1000 records") << "#1000 / 1000";
        QTest::newRow("record 8000 of 10000") << "#8000 / 10000";
        QTest::newRow("10000 records") << "#10000 / 10000";
        QTest::newRow("8 digits") << "#99999999 / 99999999";
    }

    void widestCountersStandWhole()
    {
        QFETCH(QString, text);
        ShowWindow();
        window_->Counter()->setText(text);
        VerifyWhole(*window_->Counter(), text);
    }

    void satelliteTimeStandsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("day.month.year") << "19.12.2010 14:33:12" << true;
        QTest::newRow("earliest") << "13.12.1901 20:45:52" << true;
        QTest::newRow("long month name") << "Wednesday, 19 September 2035 23:59:59" << false;
    }

    void satelliteTimeStandsWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        ShowWindow();
        ValueBox& box = *window_->TimeBox();
        box.setText(text);
        QCOMPARE(box.IsElided(), !whole);
        VerifyWholeOrElided(box, text);
    }

    void aValueBoxNeverNarrowsItsFont()
    {
        ShowWindow();
        ValueBox& box = *window_->ValueBox(38);
        box.setText(QStringLiteral("1.25"));
        QCOMPARE(box.font(), box.BaseFont());
        QVERIFY(!box.IsElided());
        box.setText(QStringLiteral("4294967295.00"));
        QCOMPARE(box.font(), box.BaseFont());
        QVERIFY(box.IsElided());
        QCOMPARE(box.toolTip(), QStringLiteral("4294967295.00 Gauss"));
        // The next short value stands whole again.
        box.setText(QStringLiteral("-3.14"));
        QCOMPARE(box.ShownText(), QStringLiteral("-3.14"));
    }

    void aValueTooLongForAnyFontIsElidedAndHeldWhole()
    {
        // Entry 34 comes from a float field and can hold a 39-digit number.
        TelemetryRecord& record = *records_.NextSlot();
        record.values[34] = 3.0e38;
        record.values[38] = 1.5;
        ShowWindow();
        window_->ShowRecord(1);
        const QString whole = CountText(3.0e38);
        QCOMPARE(whole.size(), 39);
        ValueBox& box = *window_->ValueBox(34);
        QCOMPARE(box.text(), whole);
        QCOMPARE(window_->ValueText(34), whole);  // what the TLM report reads
        QVERIFY(box.IsElided());
        QVERIFY(box.ShownText().endsWith(QChar(0x2026)));
        QVERIFY(whole.startsWith(box.ShownText().chopped(1)));
        QVERIFY(TextWidth(box.font(), box.ShownText()) <= RoomInside(box));
        QCOMPARE(box.toolTip(), whole + QStringLiteral(" ") + window_->UnitText(34).trimmed());
        // A box whose value fits shows no mark.
        QVERIFY(!window_->ValueBox(38)->IsElided());
        QCOMPARE(window_->ValueBox(38)->ShownText(), QStringLiteral("1.50"));
    }

    void tooltipsGiveTheWholeValueWithItsUnit_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("38 fixed2 in Gauss") << 38 << -3.14159 << "-3.14 Gauss";
        QTest::newRow("36 byte counter") << 36 << 3854114427.0 << "3854114427 bytes";
        QTest::newRow("121 board temperature") << 121 << 23.5 << "23.50 C";
        QTest::newRow("4 count without unit") << 4 << 7.0 << "7";
    }

    void tooltipsGiveTheWholeValueWithItsUnit()
    {
        QFETCH(int, entry);
        QFETCH(double, value);
        QFETCH(QString, toolTip);
        TelemetryRecord& record = *records_.NextSlot();
        record.fcpuRtcSeconds = 1292769192;
        record.values[std::size_t(entry)] = value;
        ShowWindow();
        window_->ShowRecord(1);
        QCOMPARE(window_->ValueBox(entry)->toolTip(), toolTip);
        // The clock shows a date: no unit of seconds after it.
        QCOMPARE(window_->TimeBox()->toolTip(), QStringLiteral("19.12.2010 14:33:12"));
        // Every box on screen names its whole text, then its unit where it has one.
        for (int i : VisibleEntries()) {
            const QString unit = window_->UnitText(i).trimmed();
            const QString expected = i == 1 || unit.isEmpty() ? window_->ValueText(i) : window_->ValueText(i) + u' ' + unit;
            QCOMPARE(window_->ValueBox(i)->toolTip(), expected);
        }
        // An emptied box has no tooltip.
        window_->ClearValueTexts();
        QVERIFY(window_->ValueBox(entry)->toolTip().isEmpty());
    }

    void everyCaptionOnScreenFitsItsLabel()
    {
        ShowWindow();
        int checked = 0;
        for (const QLabel* label : window_->findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            // A caption too long for its label is cut at its end, in the label's own font.
            const auto* eliding = qobject_cast<const ElidingLabel*>(label);
            const QString shown = eliding != nullptr ? eliding->ShownText() : label->text().trimmed();
            QCOMPARE(label->font(), FormFont(8.25, label->font().bold()));
            if (eliding != nullptr && eliding->IsElided()) QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY2(TextWidth(label->font(), shown) <= label->contentsRect().width(),
                     qPrintable(label->objectName() + u' ' + shown));
            ++checked;
        }
        QCOMPARE(checked, 111);  // 110 captions and the first-steps hint in the chart's area
    }

    void narrowedFontTakesAsLittleAsTheTextNeeds_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("outcome");
        const int width = TextWidth(QApplication::font(), QStringLiteral("Temperature -Z"));
        QTest::newRow("room to spare") << width + 10 << "base";
        QTest::newRow("exactly its width") << width << "base";
        QTest::newRow("three quarters") << width * 3 / 4 << "narrowed";
        QTest::newRow("a tenth") << width / 10 << "narrowest";
    }

    void narrowedFontTakesAsLittleAsTheTextNeeds()
    {
        QFETCH(int, room);
        QFETCH(QString, outcome);
        const QString text = QStringLiteral("Temperature -Z");
        QFont base = QApplication::font();
        base.setStretch(QFont::SemiCondensed);
        const QFont font = NarrowedFont(base, text, room);
        if (outcome == u"base") {
            QCOMPARE(font, base);
        } else if (outcome == u"narrowest") {
            QCOMPARE(font.stretch(), kNarrowestStretch);
            QVERIFY(!TextFits(font, text, room));
        } else {
            QVERIFY(TextFits(font, text, room));
            QVERIFY(font.stretch() < base.stretch());
            // One step wider would not fit: no narrower than the text needs.
            QFont wider = font;
            wider.setStretch(font.stretch() + 1);
            QVERIFY(!TextFits(wider, text, room));
        }
        // A label of that width gets the same font; its trailing spaces do not count.
        QLabel label(text + QStringLiteral("     "));
        label.setFixedWidth(room);
        FitLabel(label, base);
        QCOMPARE(label.font(), font);
    }

    void infoWindowTextsFit()
    {
        InfoWindow info;
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        QCOMPARE(info.VersionLine()->text(), QStringLiteral("Version 1.0.1 BETA    (December 19, 2010)"));
        const QList<QLabel*> labels = info.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 8);
        for (const QLabel* label : labels) {
            QVERIFY2(TextWidth(label->font(), label->text()) <= label->contentsRect().width(),
                     qPrintable(label->objectName() + u' ' + label->text()));
            QVERIFY2(ContrastRatio(label->palette().color(QPalette::WindowText),
                                   info.palette().color(QPalette::Window)) >= 4.5,
                     qPrintable(label->objectName()));
        }
    }

    void infoWindowStaysReadableInADarkScheme()
    {
        QApplication::setPalette(DarkScheme());
        InfoWindow info;
        for (const QLabel* label : info.findChildren<QLabel*>())
            QVERIFY2(ContrastRatio(label->palette().color(QPalette::WindowText),
                                   label->palette().color(QPalette::Window)) >= 4.5,
                     qPrintable(label->objectName()));
    }

    void everyBoxIsReadableInBothSchemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light scheme") << false;
        QTest::newRow("dark scheme") << true;
    }

    void everyBoxIsReadableInBothSchemes()
    {
        QFETCH(bool, dark);
        if (dark) QApplication::setPalette(DarkScheme());
        FillRecordOne();
        ShowWindow();
        window_->ShowRecord(1);
        window_->WriteCounter(1);
        window_->SetStatusText(QStringLiteral("/tmp/pass.kss"));
        auto verifyReadable = [](const QWidget* box, double least) {
            const QPalette scheme = box->palette();
            const double contrast = ContrastRatio(scheme.color(QPalette::Text), scheme.color(QPalette::Base));
            QVERIFY2(contrast >= least, qPrintable(box->objectName() + QStringLiteral(" %1").arg(contrast)));
        };
        // At start-up, before any entry is chosen, then with entry 38 chosen.
        for (int round = 0; round < 2; ++round) {
            for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i) verifyReadable(window_->ValueBox(i), 4.5);
            verifyReadable(window_->Counter(), 4.5);
            verifyReadable(window_->StatusLine(), kReadableContrast);
            window_->ChooseEntry(38, MainWindow::EntryChoice::ButtonsAsTheyStand);
        }
        // Light: the chosen box light yellow, the others white. Dark: the chosen box dark
        // amber, the others on the scheme's own text-box colour.
        const QColor chosen = dark ? QColor(92, 80, 24) : QColor(255, 255, 192);
        QCOMPARE(window_->ValueBox(38)->palette().color(QPalette::Base), chosen);
        QCOMPARE(window_->ValueBox(39)->palette().color(QPalette::Base),
                 dark ? DarkScheme().color(QPalette::Base) : QColor(255, 255, 255));
        QCOMPARE(window_->Counter()->palette().color(QPalette::Base), window_->palette().color(QPalette::Window));
        // What the satellite-time box shows on screen: its text's ink on its own background.
        const QImage picture = window_->ValueBox(38)->grab().toImage();
        const auto [first, last] = InkColumns(picture, chosen);
        QVERIFY(first >= 0 && last > first);
        // The chart's labels read on its face in either scheme.
        QChart* chart = window_->Chart()->chart();
        const auto axes = chart->axes(Qt::Vertical);
        QVERIFY(!axes.isEmpty());
        const QImage drawn = window_->Chart()->grab().toImage();
        // Just above the plot area's corner: the chart's face, clear of the grid and labels.
        const QPointF corner = chart->mapToScene(chart->plotArea().topLeft() - QPointF(0, 3));
        const QColor labels = axes.first()->labelsBrush().color();
        const QColor face = drawn.pixelColor(window_->Chart()->mapFromScene(corner));
        QVERIFY2(ContrastRatio(labels, face) >= 4.5, qPrintable(labels.name() + u' ' + face.name()));
    }

    // In a dark scheme every value box, the chosen one's highlight, the chart's face and the
    // round entry buttons follow the scheme, the same before the first capture and after.
    void darkSchemeReachesBoxesChartAndButtonsBeforeAndAfterOpen()
    {
        const QPalette dark = DarkScheme();
        QApplication::setPalette(dark);
        ShowWindow();
        const QColor face = dark.color(QPalette::Window);
        const auto verifyDark = [&](const char* when, int chosen) {
            for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i) {
                const QColor base = window_->ValueBox(i)->palette().color(QPalette::Base);
                const QColor expected = i == chosen ? QColor(92, 80, 24) : dark.color(QPalette::Base);
                QVERIFY2(base == expected, qPrintable(QStringLiteral("%1: box %2 %3").arg(when).arg(i).arg(base.name())));
            }
            // The chart's face, just above the plot area's corner: dark, as the scheme is.
            QChart* chart = window_->Chart()->chart();
            const QPointF corner = chart->mapToScene(chart->plotArea().topLeft() - QPointF(0, 3));
            const QColor chartFace =
                window_->Chart()->grab().toImage().pixelColor(window_->Chart()->mapFromScene(corner));
            QVERIFY2(chartFace.lightness() < 100, qPrintable(QString::fromLatin1(when) + u' ' + chartFace.name()));
            // The round indicator of an unchosen button stands out from the face around it.
            QRadioButton* button = window_->EntryButton(39);
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
            const QColor fill = button->grab().toImage().pixelColor(indicator.center() + QPoint(0, indicator.height() / 4));
            QVERIFY2(ContrastRatio(fill, face) >= 3.0, qPrintable(QString::fromLatin1(when) + u' ' + fill.name()));
        };
        verifyDark("before Open", -1);
        FillRecordOne();
        window_->ShowDecodedCapture(1);
        verifyDark("after Open", 38);
        // Every value box has an edge that stands out from the face, so that the boxes do
        // not merge into one dark slab.
        for (const int entry : {38, 39, 1}) {
            const QImage box = window_->ValueBox(entry)->grab().toImage();
            const QColor edge = box.pixelColor(0, box.height() / 2);
            QVERIFY2(ContrastRatio(edge, face) >= 3.0, qPrintable(QStringLiteral("%1 %2").arg(entry).arg(edge.name())));
        }
        // The chosen button's mark stands out on its indicator: the lightest and the
        // darkest pixel across the indicator's middle.
        QRadioButton* chosen = window_->EntryButton(38);
        QStyleOptionButton option;
        option.initFrom(chosen);
        const QRect indicator = chosen->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, chosen);
        const QImage drawn = chosen->grab().toImage();
        QColor lightest = Qt::black, darkest = Qt::white;
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
            const QColor pixel = drawn.pixelColor(x, indicator.center().y());
            if (pixel.lightness() > lightest.lightness()) lightest = pixel;
            if (pixel.lightness() < darkest.lightness()) darkest = pixel;
        }
        QVERIFY2(ContrastRatio(lightest, darkest) >= 7.0, qPrintable(lightest.name() + u' ' + darkest.name()));
        QVERIFY2(ContrastRatio(lightest, face) >= 3.0, qPrintable(lightest.name()));
    }

    // Every label and line edit on screen, with long texts in the status line, the counter
    // and a value box: drawn in the chosen font (8.25 pt) or larger, never set narrower,
    // cut where it does not fit, and at least 4.5:1 against what it is drawn on.
    void everyVisibleTextKeepsTheChosenSizeAndReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light scheme") << false;
        QTest::newRow("dark scheme") << true;
    }

    void everyVisibleTextKeepsTheChosenSizeAndReads()
    {
        QFETCH(bool, dark);
        if (dark) QApplication::setPalette(DarkScheme());
        FillRecordOne();
        records_.Slot(1).values[34] = 3.0e38;  // 39 digits: cut in its box
        ShowWindow();
        window_->ShowDecodedCapture(1);
        const QString path = QStringLiteral("/home/operator/ground-station/passes/2010-12-19/pass1.kss");
        window_->SetStatusText(path, path);
        window_->SetStatusNote(QStringLiteral("reading stopped early at byte 4294967296: Input/output error; "
                                              "12345678 records decoded; CSV export not written: Permission denied"));
        QCoreApplication::processEvents();
        const QFont chosen = FormFont(8.25);
        const auto stretchOf = [](const QFont& font) {
            return font.stretch() == QFont::AnyStretch ? int(QFont::Unstretched) : font.stretch();
        };
        int walked = 0;
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(widget);
            auto* edit = qobject_cast<QLineEdit*>(widget);
            if ((label == nullptr && edit == nullptr) || !widget->isVisible()) continue;
            ++walked;
            const QString where = widget->objectName();
            QVERIFY2(widget->font().pointSizeF() >= chosen.pointSizeF(), qPrintable(where));
            QVERIFY2(stretchOf(widget->font()) >= stretchOf(chosen), qPrintable(where));
            // What is painted fits inside.
            QString shown;
            int room = 0;
            if (auto* box = qobject_cast<ValueBox*>(widget)) {
                shown = box->ShownText();
                room = box->TextRoom();
            } else if (auto* line = qobject_cast<StatusLine*>(widget)) {
                shown = line->ShownText();
                room = line->width() - BottomBarReceptionWidth() - 2 * 2;
            } else if (auto* eliding = qobject_cast<ElidingLabel*>(widget)) {
                shown = eliding->ShownText();
                room = eliding->contentsRect().width();
            } else {
                shown = label != nullptr ? label->text() : edit->text();
                room = label != nullptr ? label->contentsRect().width() : edit->width();
            }
            QVERIFY2(TextWidth(widget->font(), shown) <= room,
                     qPrintable(where + QStringLiteral(": %1 > %2 ").arg(TextWidth(widget->font(), shown)).arg(room) + shown));
            // Readable on what lies beneath.
            for (const QColor& under : BackgroundsOf(*widget)) {
                const QColor ink = Over(label != nullptr ? label->palette().color(label->foregroundRole())
                                                         : edit->palette().color(QPalette::Text),
                                        under);
                const double contrast = ContrastRatio(ink, under);
                QVERIFY2(contrast >= 4.5,
                         qPrintable(where + QStringLiteral(": %1 on %2, %3").arg(ink.name(), under.name()).arg(contrast)));
            }
        }
        // 110 captions and units, 56 value boxes, the status line, the reception time, the
        // counter and the chart's range: nothing was passed by.
        QVERIFY2(walked >= 170, qPrintable(QString::number(walked)));
        // The status line names the capture's file, and the long value is cut, not shrunk.
        QVERIFY2(window_->StatusLine()->ShownText().contains(QStringLiteral("/pass1.kss")),
                 qPrintable(window_->StatusLine()->ShownText()));
        QVERIFY(window_->ValueBox(34)->IsElided());
    }

    void statusGreyGivesWayWhereTheFaceIsTooDarkForIt()
    {
        QPalette mid = DarkScheme();
        mid.setColor(QPalette::Window, QColor(100, 100, 100));
        QApplication::setPalette(mid);
        ShowWindow();
        QCOMPARE(window_->StatusLine()->palette().color(QPalette::Text), QColor(230, 230, 230));
        QApplication::setPalette(lightScheme_);
        QCoreApplication::processEvents();
        QCOMPARE(window_->StatusLine()->palette().color(QPalette::Text), QColor(96, 96, 96));
        QCOMPARE(window_->Counter()->palette().color(QPalette::Text), lightScheme_.color(QPalette::WindowText));
    }

private:
    void FillRecordOne()
    {
        TelemetryRecord& record = *records_.NextSlot();
        record.fcpuRtcSeconds = 1292769192;
        for (int k = 4; k <= 148; ++k) record.values[std::size_t(k)] = k + 0.25;
    }
};

QTEST_MAIN(WindowLegibilityTest)
#include "window_legibility_test.moc"
