#include "render_locale.h"

namespace qav1 {

namespace {

// Calls visit(start, length) for every run of one unquoted pattern letter in format.
// Text between single quotes is literal and never a field.
template <typename Visit>
void ForEachFieldRun(const QString& format, QChar letter, Visit visit)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted || c != letter) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && format.at(end) == letter) ++end;
        visit(i, end - i);
        i = end;
    }
}

bool IsBlank(QChar c) { return c.isSpace(); }

}  // namespace

QString WidenTwoDigitYears(const QString& dateFormat)
{
    QString widened;
    qsizetype copied = 0;
    ForEachFieldRun(dateFormat, u'y', [&](qsizetype start, qsizetype length) {
        if (length != 2) return;
        widened += QStringView(dateFormat).mid(copied, start - copied);
        widened += u"yyyy";
        copied = start + length;
    });
    widened += QStringView(dateFormat).mid(copied);
    return widened;
}

QString WithoutTimeZone(const QString& timeFormat)
{
    QString result;
    qsizetype copied = 0;
    ForEachFieldRun(timeFormat, u't', [&](qsizetype start, qsizetype length) {
        qsizetype from = start;
        qsizetype to = start + length;
        // The zone's parentheses and the blanks that set it off from the clock go with it.
        while (from > copied && (IsBlank(timeFormat.at(from - 1)) || timeFormat.at(from - 1) == u'(')) --from;
        while (to < timeFormat.size() && (IsBlank(timeFormat.at(to)) || timeFormat.at(to) == u')')) ++to;
        result += QStringView(timeFormat).mid(copied, from - copied);
        // A zone between two fields leaves one blank between them.
        if (from > copied && to < timeFormat.size() && !result.isEmpty()) result += u' ';
        copied = to;
    });
    result += QStringView(timeFormat).mid(copied);
    return result.trimmed();
}

RenderLocale RenderLocale::From(const QLocale& locale)
{
    RenderLocale rendering;
    rendering.shortDateFormat = WidenTwoDigitYears(locale.dateFormat(QLocale::ShortFormat));
    rendering.longTimeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    const QString decimalPoint = locale.decimalPoint();
    rendering.decimalPoint = decimalPoint.isEmpty() ? QChar(u'.') : decimalPoint.front();
    rendering.locale = locale;
    return rendering;
}

}  // namespace qav1
