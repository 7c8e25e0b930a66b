#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace qav1 {

// The three things of the user's locale that the renderings use, taken from one source:
// the short date form (two-digit years widened to four digits), the long time form
// without its time-zone field, and the decimal separator.
struct RenderLocale {
    QString shortDateFormat;  // QDateTime format, e.g. "dd.MM.yyyy"
    QString longTimeFormat;   // QDateTime format, e.g. "HH:mm:ss"
    QChar decimalPoint = u'.';
    QLocale locale = QLocale::c();  // names and digits of the date and time fields

    static RenderLocale From(const QLocale& locale);
    static RenderLocale System() { return From(QLocale::system()); }
};

// A date format with every two-digit year field ("yy", not part of "yyyy") widened to
// four digits; quoted literal text is left alone.
QString WidenTwoDigitYears(const QString& dateFormat);

// A time format without its time-zone field ("t") and the blanks or parentheses around it:
// the satellite clock is read as a calendar time in no zone.
QString WithoutTimeZone(const QString& timeFormat);

}  // namespace qav1
