#include "window_body.h"

#include "fitted_font.h"
#include "window_style.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace qav1 {
namespace {

// The value area's height: the chart's frame starts below it.
constexpr int kChartFrameTop = 6840;
// The frame's margins in the page and the chart's in the frame, at the first size.
constexpr int kChartFrameLeft = 120;
constexpr int kChartFrameWidth = 11775, kChartFrameHeight = 4455;
constexpr int kChartLeft = 120, kChartTop = 240, kChartWidth = 11535, kChartHeight = 4095;
// The page's first size: the window's client area less the bottom bar.
constexpr int kPageWidth = 12030;
constexpr int kPageHeight = 11400;

// The bottom bar's columns at the window's first width, from the right edge.
constexpr int kBarLeft = 120;
constexpr int kStatusRightGap = 12030 - 120 - 9255;  // from the status line's end to the bar's
constexpr int kCounterLeftGap = 12030 - 9480, kCounterWidth = 975;
constexpr int kNavigatorLeftGap = 12030 - 10560, kNavigatorWidth = 1335;
constexpr int kTextHeight = 285, kNavigatorHeight = 375;
constexpr int kReceptionTimeWidth = 3150;
constexpr int kProgressWidth = 2400;
// What a borderless line edit keeps clear around its text: two pixels either side.
constexpr int kCounterTextMargins = 2 * 2;

}  // namespace

QSize WindowPage::LeastSize() { return {Px(kPageWidth), Px(kPageHeight)}; }

WindowPage::WindowPage(QWidget* parent) : QWidget(parent) { setMinimumSize(LeastSize()); }

void WindowPage::Place(QFrame* topRule, QGroupBox* chartFrame, QWidget* chart)
{
    topRule_ = topRule;
    chartFrame_ = chartFrame;
    chart_ = chart;
    Arrange();
}

void WindowPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void WindowPage::Arrange()
{
    if (topRule_ != nullptr)
        // It runs on past the page's right edge, as it always has.
        topRule_->setGeometry(0, topRule_->y(), std::max(width(), topRule_->width()), topRule_->height());
    if (chartFrame_ == nullptr) return;
    // The room beyond the first size goes to the frame, and from it to the chart.
    const QSize extra(std::max(0, width() - Px(kPageWidth)), std::max(0, height() - Px(kPageHeight)));
    const QRect frame = TwipsRect(kChartFrameLeft, kChartFrameTop, kChartFrameWidth, kChartFrameHeight);
    chartFrame_->setGeometry(frame.adjusted(0, 0, extra.width(), extra.height()));
    if (chart_ != nullptr)
        chart_->setGeometry(TwipsRect(kChartLeft, kChartTop, kChartWidth, kChartHeight)
                                .adjusted(0, 0, extra.width(), extra.height()));
}

BottomBar::BottomBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BottomBar"));
    setFixedHeight(kHeight);
}

int BottomBar::ReceptionTimeWidth() { return Px(kReceptionTimeWidth); }

void BottomBar::Place(QWidget* statusLine, QWidget* receptionTime, QWidget* runProgress, QWidget* counter,
                      QWidget* navigator)
{
    statusLine_ = statusLine;
    receptionTime_ = receptionTime;
    runProgress_ = runProgress;
    counter_ = counter;
    navigator_ = navigator;
    if (auto* box = qobject_cast<QLineEdit*>(counter)) connect(box, &QLineEdit::textChanged, this, &BottomBar::Arrange);
    Arrange();
}

void BottomBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void BottomBar::Arrange()
{
    if (statusLine_ == nullptr) return;
    const int w = width();
    // The counter and the navigator keep their sizes at the right end; the status line
    // takes what is left, down to nothing on a window too narrow for it.
    navigator_->setGeometry(w - Px(kNavigatorLeftGap), 0, Px(kNavigatorWidth), Px(kNavigatorHeight));
    // A counter of many digits takes room from the status line rather than being cut.
    const auto* counter = qobject_cast<const QLineEdit*>(counter_);
    const int needed = counter != nullptr ? TextWidth(counter->font(), counter->text()) + kCounterTextMargins : 0;
    const int counterWidth = std::max(Px(kCounterWidth), needed);
    const int counterRight = w - Px(kCounterLeftGap) + Px(kCounterWidth);
    counter_->setGeometry(counterRight - counterWidth, 0, counterWidth, Px(kTextHeight));
    const int statusRight = w - Px(kStatusRightGap) - (counterWidth - Px(kCounterWidth));
    const int statusWidth = std::max(0, statusRight - Px(kBarLeft));
    statusLine_->setGeometry(Px(kBarLeft), 0, statusWidth, Px(kTextHeight));
    const int receptionWidth = std::min(Px(kReceptionTimeWidth), statusWidth);
    receptionTime_->setGeometry(statusRight - receptionWidth, 0, receptionWidth, Px(kTextHeight));
    const int progressWidth = std::min(Px(kProgressWidth), statusWidth);
    runProgress_->setGeometry(statusRight - progressWidth, 0, progressWidth, Px(kTextHeight));
}

QScrollArea* CreatePageScroller(WindowPage* page, QWidget* parent)
{
    auto* scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("ClientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // Tab goes from the controls on the page to the navigator, not to the page's frame.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(page);
    return scroller;
}

}  // namespace qav1
