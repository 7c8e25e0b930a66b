#pragma once

#include "render_locale.h"

#include <QString>

#include <vector>

namespace qav1 {

// How the labels of a time axis are written, by the step between its ticks.
enum class TimeLabelKind {
    Seconds,  // the time of day with seconds
    Minutes,  // the time of day without seconds
    Days,     // the date
    Months,   // the month and year
    Years,    // the year
};

// The ticks of a time axis and how their labels are written.
struct TimeAxisTicks {
    std::vector<double> ticks;  // milliseconds since 1970 UTC, ascending
    TimeLabelKind kind = TimeLabelKind::Seconds;
    bool datedEveryTick = false;  // a time of day that could repeat on other days names its date
};

// At most maxTicks ticks inside [fromMs, toMs]: up to steps of days they are TimeTicks';
// beyond, the first days of months, every 1, 2, 3 or 6 months, or of years, every 1, 2,
// 5, 10, 20, 50 ... years, all in UTC.
TimeAxisTicks CalendarTicks(double fromMs, double toMs, int maxTicks);

// The label of tick k of the ticks, in the window's date and time formats, in UTC. A label
// of a time of day names its date too on the first tick, on the first tick of a new day,
// and on every tick where the ticks say so; e.g. "19.12.2010 14:33", "14:34", "Dec 2010",
// "2011".
QString TimeTickLabel(const TimeAxisTicks& ticks, std::size_t k, const RenderLocale& locale);

// The text of a horizontal range of the chart as it is shown and typed: two times in the
// window's date and time formats, or two record numbers, joined by " – ".
QString RangeText(double from, double to, bool time, const RenderLocale& locale);

// The range a typed text names, false when it names none: two times (or record numbers)
// in the form RangeText writes, joined by " – ", " - " or "..", the earlier first or not.
bool ParseRangeText(const QString& text, bool time, const RenderLocale& locale, double* from, double* to);

}  // namespace qav1
