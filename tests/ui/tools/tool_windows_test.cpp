/*
 * Drives the ToolWindows registry built over a fresh main window and checks the Info and Board
 * Layout windows it opens: captions, sizes, frame buttons, fixed element geometry, colours read
 * from grabbed pixels, icons and centring. Before each test, init makes a new main window and a
 * ToolWindows around it. After each test, cleanup deletes the registry before the main window
 * goes. ShowInfo and ShowLayout return the one open window of each kind, making it when none is
 * open, and Info and Layout read null once that window is closed. Pixel checks go through grab, so
 * they need no visible screen.
 */
#include "info_window.h"
#include "layout_window.h"
#include "main_window.h"
#include "raw_frame_store.h"
#include "svg_picture.h"
#include "test_locales.h"
#include "tool_windows.h"
#include "window_fixtures.h"
#include "window_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qav1 {

// Info and Board Layout, as the tool-window registry shows them beside the main window.
class ToolWindowsTest : public testsupport::WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void infoWindowHasItsCaptionSizeAndButtons();
    void infoVersionLineIsCentredInItsBox();
    void infoElementsStayPutWhenResized();
    void infoBackgroundIsLightGrey();
    void infoLinksLookLikeLinks();
    void infoCarriesTheProgramIconAndOpensCentred();
    void infoIsOneWindowAndFreshAfterClosing();
    void layoutIsFixedWhiteAndIconless();
    void layoutShowsTheBoardsAtNaturalSize();
    void layoutFitsASmallScreenAndScrolls();
    void bothWindowsOpenTogetherAndCloseAll();

private:
    // Points at the fixture's window_, so tests can look at the main window's children and icon;
    // valid only between init and cleanup.
    QWidget* owner_ = nullptr;  // the main window
    RawFrameStore frames_;
    // Built from records_ and frames_ at construction; members are initialised in declaration
    // order, so frames_ must stay declared above shown_.
    const TableRecords shown_{records_, &frames_};
    // Owned by the test: made in init, deleted in cleanup.
    ToolWindows* windows_ = nullptr;
};

namespace {

// The point is given in logical pixels and scaled by the device pixel ratio, because grab returns
// device pixels; at ratio 2, (300, 178) reads image pixel (600, 356).
QColor PixelAt(QWidget& window, QPoint where)
{
    return window.grab().toImage().pixelColor(where * window.devicePixelRatio());
}

// A plain red 16x16 icon, so comparing the centre pixel of two icons shows whether they are the
// same one.
QIcon ProgramIcon()
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    return QIcon(red);
}

}  // namespace

void ToolWindowsTest::init()
{
    // Set on the application, so windows that set no icon of their own show this one.
    QApplication::setWindowIcon(ProgramIcon());
    NewWindow();
    owner_ = window_.get();
    // FixedLocale keeps the captions equal to the fixed strings the tests compare against.
    windows_ = new ToolWindows(*window_, shown_, [] { return false; }, testsupport::FixedLocale());
}

void ToolWindowsTest::cleanup()
{
    // The registry goes first, while the main window it was given still exists.
    delete windows_;
    EndWindow();  // takes the tool windows with it
}

void ToolWindowsTest::infoWindowHasItsCaptionSizeAndButtons()
{
    InfoWindow* info = windows_->ShowInfo();
    QCOMPARE(info->windowTitle(), QStringLiteral("Info"));
    // 347x182 is the opening client size, even though the window can be resized.
    QCOMPARE(info->size(), QSize(347, 182));
    QVERIFY(info->isWindow());
    // Unequal minimum and maximum sizes mean the window can be resized, unlike Board Layout.
    QVERIFY(info->minimumSize() != info->maximumSize());
    QVERIFY(info->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(info->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!info->isModal());
}

void ToolWindowsTest::infoVersionLineIsCentredInItsBox()
{
    InfoWindow* info = windows_->ShowInfo();
    QLabel* line = info->findChild<QLabel*>(QStringLiteral("VersionLine"));
    auto* box = info->findChild<QGroupBox*>(QStringLiteral("VersionBox"));
    QVERIFY(line != nullptr && box != nullptr);
    QCOMPARE(line->text(), QStringLiteral("Version 1.0.1 BETA    (December 19, 2010)"));
    QCOMPARE(line->parentWidget(), box);
    QVERIFY(box->title().isEmpty());
    QCOMPARE(box->geometry(), QRect(8, 88, 225, 41));
    QCOMPARE(line->geometry(), QRect(8, 16, 209, 17));
    QVERIFY(line->alignment().testFlag(Qt::AlignHCenter));

    // The drawn text stands in the middle of the label: as much blank on either side.
    QImage drawn = line->grab().toImage();
    // The top-left pixel is taken as the background; any other colour counts as drawn text.
    const QColor blank = drawn.pixelColor(0, 0);
    // first starts past the right edge and last before the left, so an image with no text leaves
    // last below first and fails the check after the loop.
    int first = drawn.width();
    int last = -1;
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixelColor(x, y) != blank) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    QVERIFY(last > first);
    // The two blank margins may differ by two device pixels per logical pixel; e.g. at ratio 1,
    // text at 40..170 of 209 gives margins 40 and 38, which pass.
    QVERIFY2(std::abs(first - (drawn.width() - 1 - last)) <= 2 * line->devicePixelRatio(),
             qPrintable(QStringLiteral("text spans %1..%2 of %3").arg(first).arg(last).arg(drawn.width())));
}

void ToolWindowsTest::infoElementsStayPutWhenResized()
{
    InfoWindow* info = windows_->ShowInfo();
    const QList<QWidget*> elements = info->findChildren<QWidget*>();
    // At least ten children, so a nearly empty window cannot pass the checks below.
    QVERIFY(elements.size() >= 10);
    QList<QRect> before;
    // Geometries are relative to each parent, so they stay equal only if nothing moves or
    // stretches the elements.
    for (QWidget* element : elements)
        before << element->geometry();

    // Far past the opening 347x182; a layout manager would move or stretch the elements here.
    info->resize(700, 450);
    QCOMPARE(info->size(), QSize(700, 450));
    for (int n = 0; n < elements.size(); ++n)
        QCOMPARE(elements[n]->geometry(), before[n]);
    // Absolute places for three elements, so elements that stay put in the wrong place also fail.
    QCOMPARE(info->findChild<QWidget*>(QStringLiteral("Title"))->geometry(), QRect(8, 8, 313, 25));
    QCOMPARE(info->findChild<QWidget*>(QStringLiteral("Email"))->geometry(), QRect(72, 160, 121, 17));
    QCOMPARE(info->findChild<QWidget*>(QStringLiteral("Picture"))->geometry(), QRect(232, 8, 127, 166));
}

void ToolWindowsTest::infoBackgroundIsLightGrey()
{
    InfoWindow* info = windows_->ShowInfo();
    const QColor grey(224, 224, 224);
    QCOMPARE(PixelAt(*info, QPoint(300, 178)), grey);  // below the picture
    QCOMPARE(PixelAt(*info, QPoint(205, 45)), grey);   // the blank end of the credit line
    QCOMPARE(PixelAt(*info, QPoint(215, 146)), grey);  // beside the homepage text
}

void ToolWindowsTest::infoLinksLookLikeLinks()
{
    InfoWindow* info = windows_->ShowInfo();
    for (const char* name : {"Homepage", "Email"}) {
        auto* link = info->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY(link != nullptr);
        QVERIFY(!link->text().isEmpty());
        QVERIFY(link->font().underline());
        // Underline and pure blue make the label look like a link while it stays plain text that
        // opens nothing by itself.
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!link->openExternalLinks());
        QCOMPARE(link->textFormat(), Qt::PlainText);
    }
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("HomepageCaption"))->text(), QStringLiteral("Homepage:"));
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("EmailCaption"))->text(), QStringLiteral("e-mail:"));
    QVERIFY(info->findChild<QLabel*>(QStringLiteral("Licence"))->font().bold());
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("Title"))->text(), QStringLiteral("QAV-1 Telemetry Decoder"));
    // An exact compare, so the fractional size must be set as it is, not rounded to a whole point.
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("Title"))->font().pointSizeF(), 13.5);
}

void ToolWindowsTest::infoCarriesTheProgramIconAndOpensCentred()
{
    InfoWindow* info = windows_->ShowInfo();
    // The main window's icon, which is the program's.
    QCOMPARE(info->windowIcon().pixmap(16).toImage().pixelColor(8, 8),
             owner_->windowIcon().pixmap(16).toImage().pixelColor(8, 8));
    // availableGeometry leaves out panels and taskbars, so centring is measured on the usable
    // area.
    const QPoint screenCentre = info->screen()->availableGeometry().center();
    const QPoint offset = info->frameGeometry().center() - screenCentre;
    // Centred before it is shown, with a frame assumed (the offscreen platform draws none):
    // off by half that frame at most.
    const QSize assumed = FrameAllowance(QWidget());
    // The +1 covers an odd frame size halved down; e.g. an assumed 16x39 frame allows an offset of
    // 9 across and 20 down.
    QVERIFY2(std::abs(offset.x()) <= assumed.width() / 2 + 1 && std::abs(offset.y()) <= assumed.height() / 2 + 1,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void ToolWindowsTest::infoIsOneWindowAndFreshAfterClosing()
{
    InfoWindow* first = windows_->ShowInfo();
    // The text and position are changed, so a second ShowInfo that rebuilt or moved the window
    // would show it.
    first->findChild<QLabel*>(QStringLiteral("VersionLine"))->setText(QStringLiteral("changed"));
    first->move(first->pos() + QPoint(30, 20));
    const QPoint moved = first->pos();
    // ShowInfo on an open window returns that same window and leaves it where it is.
    QCOMPARE(windows_->ShowInfo(), first);
    QCOMPARE(first->pos(), moved);
    QCOMPARE(owner_->findChildren<InfoWindow*>().size(), 1);

    QVERIFY(first->close());
    // QTRY_VERIFY runs the event loop until the condition holds or times out, so the registry may
    // drop the window from a later event rather than inside close.
    QTRY_VERIFY(windows_->Info() == nullptr);
    // None left among the main window's children: closing destroys the window rather than hiding
    // it.
    QCOMPARE(owner_->findChildren<InfoWindow*>().size(), 0);

    InfoWindow* second = windows_->ShowInfo();
    QVERIFY(second->isVisible());
    // The edited text is gone, so the new window was built afresh.
    QCOMPARE(second->findChild<QLabel*>(QStringLiteral("VersionLine"))->text(),
             QStringLiteral("Version 1.0.1 BETA    (December 19, 2010)"));
}

void ToolWindowsTest::layoutIsFixedWhiteAndIconless()
{
    LayoutWindow* layout = windows_->ShowLayout();
    // An area large enough that no scroll bars are needed and the window keeps its full fixed
    // size.
    layout->FitInto(QRect(0, 0, 1920, 1040));  // a screen that holds it
    QCoreApplication::processEvents();          // the scroller drops the bars it no longer needs
    QCOMPARE(layout->windowTitle(), QStringLiteral("Board Layout"));
    // The 800x367 drawing at (8, 8) leaves 8 pixels on the right and 6 below in an 816x381 window.
    QCOMPARE(layout->size(), QSize(816, 381));
    QCOMPARE(layout->minimumSize(), QSize(816, 381));
    QCOMPARE(layout->maximumSize(), QSize(816, 381));
    // A resize past the fixed size has no effect.
    layout->resize(900, 500);
    QCOMPARE(layout->size(), QSize(816, 381));
    QVERIFY(!layout->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!layout->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(layout->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // (3, 3) and (812, 377) lie in the margins, off the drawing, so they show the window's own
    // background.
    QCOMPARE(PixelAt(*layout, QPoint(3, 3)), QColor(Qt::white));
    QCOMPARE(PixelAt(*layout, QPoint(812, 377)), QColor(Qt::white));
    // The icon exists but its centre is fully transparent, so the caption shows no program icon.
    const QImage icon = layout->windowIcon().pixmap(16).toImage();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixelColor(8, 8).alpha(), 0);
}

void ToolWindowsTest::layoutShowsTheBoardsAtNaturalSize()
{
    LayoutWindow* layout = windows_->ShowLayout();
    auto* picture = layout->findChild<SvgPicture*>(QStringLiteral("Picture"));
    QVERIFY(picture != nullptr);
    // Checked first, so a drawing that did not load fails here rather than at the size checks.
    QVERIFY(picture->IsLoaded());
    // The geometry equals the drawing's own size at the 8-pixel margin: it is shown unscaled.
    QCOMPARE(picture->sizeHint(), QSize(800, 367));
    QCOMPARE(picture->geometry(), QRect(8, 8, 800, 367));

    auto* satellite = windows_->ShowInfo()->findChild<SvgPicture*>(QStringLiteral("Picture"));
    QVERIFY(satellite != nullptr);
    QVERIFY(satellite->IsLoaded());
    // The drawing's own 243x386 is larger than its 127x166 element in the Info window, so it has
    // to be scaled down to fill it.
    QCOMPARE(satellite->sizeHint(), QSize(243, 386));
    // Stretched to the element: its corners are drawn, not left in the window's grey.
    const QImage drawn = satellite->grab().toImage();
    QVERIFY(drawn.pixelColor(1, 1) != QColor(224, 224, 224));
    QVERIFY(drawn.pixelColor(drawn.width() - 2, drawn.height() - 2) != QColor(224, 224, 224));
}

// At 1024 x 768 and 150 %, a screen offers 682 x 512 pixels less a panel: the window fits
// it, and the drawing scrolls to its far corner.
void ToolWindowsTest::layoutFitsASmallScreenAndScrolls()
{
    // 480 is the 512 high area less a 32-pixel panel.
    const QRect available(0, 0, 682, 480);
    LayoutWindow* layout = windows_->ShowLayout();
    layout->FitInto(available);
    // The outer size is the client size plus the frame allowance; both sides must fit the area.
    const QSize frame = layout->size() + FrameAllowance(*layout);
    QVERIFY2(frame.width() <= available.width() && frame.height() <= available.height(),
             qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
    // Still fixed after fitting, only smaller than 816x381.
    QCOMPARE(layout->minimumSize(), layout->maximumSize());
    QScrollBar* across = layout->Scroller()->horizontalScrollBar();
    // The viewport is narrower than the 800-pixel drawing, so there is room to scroll.
    QVERIFY(across->maximum() > 0);
    across->setValue(across->maximum());
    // The drawing's right edge comes into view.
    const auto* picture = layout->findChild<SvgPicture*>(QStringLiteral("Picture"));
    // Maps the drawing's right edge into viewport coordinates; with the bar at its maximum it must
    // lie within the viewport's width.
    const QPoint right = picture->mapTo(layout->Scroller()->viewport(), QPoint(picture->width(), 0));
    QVERIFY(right.x() <= layout->Scroller()->viewport()->width());
}

void ToolWindowsTest::bothWindowsOpenTogetherAndCloseAll()
{
    // Shown so the last check can confirm that CloseAll leaves the main window open.
    owner_->show();
    InfoWindow* info = windows_->ShowInfo();
    LayoutWindow* layout = windows_->ShowLayout();
    QVERIFY(info->isVisible() && layout->isVisible() && owner_->isVisible());
    // A second ShowLayout returns the same window, as ShowInfo does.
    QCOMPARE(windows_->ShowLayout(), layout);
    // Neither tool window is modal, so the main window stays usable while both are open.
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    windows_->CloseAll();
    QTRY_VERIFY(windows_->Info() == nullptr && windows_->Layout() == nullptr);
    QVERIFY(owner_->isVisible());
}

}  // namespace qav1

// Makes the QApplication the grabs and windows need and runs each private slot, with init before
// it and cleanup after it.
QTEST_MAIN(qav1::ToolWindowsTest)
#include "tool_windows_test.moc"
