#pragma once

// The locales the tests render in, fixed so that no result depends on the host's locale.

#include "render_locale.h"

#include <QChar>
#include <QLocale>
#include <QString>

namespace qav1::testsupport {

// Day.month.year and a 24-hour clock, with the decimal point given.
inline RenderLocale FixedLocale(QChar decimalPoint = u'.')
{
    RenderLocale locale;
    locale.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    locale.longTimeFormat = QStringLiteral("HH:mm:ss");
    locale.decimalPoint = decimalPoint;
    return locale;
}

// Qt's own German locale: day.month.year with a decimal comma.
inline RenderLocale German() { return RenderLocale::From(QLocale(QLocale::German, QLocale::Germany)); }

// Qt's own American English locale: month/day/year with a 12-hour clock.
inline RenderLocale American() { return RenderLocale::From(QLocale(QLocale::English, QLocale::UnitedStates)); }

}  // namespace qav1::testsupport
