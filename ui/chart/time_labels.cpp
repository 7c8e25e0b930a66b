/*
 * Chooses the ticks of a time axis, writes their labels, and writes and reads the text of a
 * horizontal range. CalendarTicks hands spans of up to 20 days per tick to TimeTicks and labels
 * them by the resulting step; wider spans get ticks on the first days of months or years, found by
 * stepping a month index from the start of the range. TimeTickLabel reads the kind and the
 * datedEveryTick flag that CalendarTicks set. ParseRangeText reads back what RangeText writes, and
 * looser forms too.
 */
#include "time_labels.h"

#include "axis_samples.h"
#include "renderings.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace qav1 {

namespace {

constexpr double kMinuteMs = 60000.0;
constexpr double kHourMs = 60 * kMinuteMs;
constexpr double kDayMs = 24 * kHourMs;
constexpr double kMonthMs = 30.44 * kDayMs;  // a mean month: only to choose a step
constexpr std::array<int, 4> kMonthSteps = {1, 2, 3, 6};
const QString kRangeDash = QStringLiteral(" \u2013 ");

QDateTime Utc(double ms) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(ms)), Qt::UTC); }

// The months since January of year 0 of a date.
int MonthIndex(QDate date) { return date.year() * 12 + date.month() - 1; }

// The first days of months, every stepMonths, inside [fromMs, toMs].
std::vector<double> MonthTicks(double fromMs, double toMs, int stepMonths)
{
    std::vector<double> ticks;
    const QDate first = Utc(fromMs).date();
    int index = MonthIndex(first);
    // Rounds the month index up to a multiple of the step, so ticks land on the same months every
    // year; e.g. a step of 3 and a start in May gives 4 % 3 = 1, plus 2, so the first candidate is
    // July.
    index += (stepMonths - index % stepMonths) % stepMonths;
    for (;; index += stepMonths) {
        const QDate month(index / 12, index % 12 + 1, 1);
        const double ms = static_cast<double>(QDateTime(month, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
        if (ms > toMs) break;
        // The month holding fromMs starts at or before it, so an unrounded first candidate can
        // fall before the range; it is skipped rather than ending the loop.
        if (ms >= fromMs) ticks.push_back(ms);
    }
    return ticks;
}

// A time format without its seconds field and the separator before it.
QString WithoutSeconds(const QString& timeFormat)
{
    QString format = timeFormat;
    // Drops ":" or "." with one or two "s" after it, e.g. "HH:mm:ss" becomes "HH:mm".
    format.remove(QRegularExpression(QStringLiteral("[:.]s{1,2}")));
    return format;
}

}  // namespace

TimeAxisTicks CalendarTicks(double fromMs, double toMs, int maxTicks)
{
    TimeAxisTicks result;
    // An empty, reversed or NaN range, or one too wide to measure, gets no ticks.
    if (!(toMs > fromMs) || !std::isfinite(toMs - fromMs)) return result;
    const int most = std::max(maxTicks, 1);
    const double rough = (toMs - fromMs) / most;
    if (rough <= 20 * kDayMs) {
        result.ticks = TimeTicks(fromMs, toMs, most);
        // With fewer than two ticks, the rough step stands in for the real one to choose the label
        // kind.
        const double step = result.ticks.size() >= 2 ? result.ticks[1] - result.ticks[0] : rough;
        result.kind = step >= kDayMs ? TimeLabelKind::Days
                      : step >= kMinuteMs ? TimeLabelKind::Minutes
                                          : TimeLabelKind::Seconds;
        // Steps of six hours and more come back to the same time of day on other days.
        result.datedEveryTick = step >= 6 * kHourMs && step < kDayMs;
        return result;
    }
    for (int months : kMonthSteps) {
        // Month steps shorter than the rough step are skipped, and a step is kept only if its
        // ticks fit; e.g. two years over 6 ticks gives about 121.7 days, too long for 3 months
        // (91.3 days), so 6 months is used, giving 4 or 5 ticks.
        if (months * kMonthMs < rough) continue;
        result.ticks = MonthTicks(fromMs, toMs, months);
        if (static_cast<int>(result.ticks.size()) <= most) {
            result.kind = TimeLabelKind::Months;
            return result;
        }
    }
    // Year steps grow by NiceStep of one and a half times the last step. At 1e6 years the ticks
    // are returned whatever their count, which ends the loop.
    for (double years = 1.0;; years = NiceStep(years * 1.5)) {
        const int months = static_cast<int>(years) * 12;
        if (months * kMonthMs < rough && years < 1e6) continue;
        result.ticks = MonthTicks(fromMs, toMs, months);
        if (static_cast<int>(result.ticks.size()) <= most || years >= 1e6) {
            result.kind = TimeLabelKind::Years;
            return result;
        }
    }
}

QString TimeTickLabel(const TimeAxisTicks& ticks, std::size_t k, const RenderLocale& locale)
{
    const QDateTime at = Utc(ticks.ticks.at(k));
    switch (ticks.kind) {
    case TimeLabelKind::Years: return locale.locale.toString(at.date(), QStringLiteral("yyyy"));
    case TimeLabelKind::Months: return locale.locale.toString(at.date(), QStringLiteral("MMM yyyy"));
    case TimeLabelKind::Days: return locale.locale.toString(at.date(), locale.shortDateFormat);
    case TimeLabelKind::Seconds:
    case TimeLabelKind::Minutes: break;
    }
    // Only Seconds and Minutes reach this point; Minutes use the window's long time format without
    // its seconds.
    const QString timeFormat =
        ticks.kind == TimeLabelKind::Seconds ? locale.longTimeFormat : WithoutSeconds(locale.longTimeFormat);
    const bool dated = ticks.datedEveryTick || k == 0 || Utc(ticks.ticks[k - 1]).date() != at.date();
    const QString time = locale.locale.toString(at.time(), timeFormat);
    if (!dated) return time;
    return locale.locale.toString(at.date(), locale.shortDateFormat) + u' ' + time;
}

QString RangeText(double from, double to, bool time, const RenderLocale& locale)
{
    // Record numbers are rounded to whole numbers; times are held in milliseconds, and
    // SatelliteTimeText is given seconds.
    if (!time) return QString::number(std::llround(from)) + kRangeDash + QString::number(std::llround(to));
    return SatelliteTimeText(from / 1000.0, locale) + kRangeDash + SatelliteTimeText(to / 1000.0, locale);
}

bool ParseRangeText(const QString& text, bool time, const RenderLocale& locale, double* from, double* to)
{
    QStringList parts;
    // The first separator that splits the text into exactly two parts is used.
    for (const QString& dash : {kRangeDash, QStringLiteral(" - "), QStringLiteral("..")}) {
        parts = text.split(dash);
        if (parts.size() == 2) break;
    }
    if (parts.size() != 2) return false;
    double ends[2] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        if (time) {
            const QString format = locale.shortDateFormat + u' ' + locale.longTimeFormat;
            QDateTime at = locale.locale.toDateTime(part, format);
            // A part with no time of day is read with the date format alone.
            if (!at.isValid()) at = locale.locale.toDateTime(part, locale.shortDateFormat);
            ok = at.isValid();
            // The fields read are taken as UTC, the zone the labels are written in.
            at.setTimeSpec(Qt::UTC);
            ends[i] = static_cast<double>(at.toMSecsSinceEpoch());
        } else {
            ends[i] = part.toDouble(&ok);
        }
        if (!ok) return false;
    }
    *from = std::min(ends[0], ends[1]);
    *to = std::max(ends[0], ends[1]);
    // Equal ends name no range and give false, though from and to have already been written.
    return *to > *from;
}

}  // namespace qav1
