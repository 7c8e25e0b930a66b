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

    static RenderLocale From(const QLocale& locale);
    static RenderLocale System() { return From(QLocale::system()); }
};

}  // namespace qav1
