#pragma once

#include "render_locale.h"

#include <QChar>
#include <QString>

namespace qav1::uitest {

// A fixed day.month.year, 24-hour locale, so that window tests do not depend on the
// machine's locale.
inline RenderLocale FixedLocale(QChar decimalPoint = u'.')
{
    RenderLocale locale;
    locale.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    locale.longTimeFormat = QStringLiteral("HH:mm:ss");
    locale.decimalPoint = decimalPoint;
    return locale;
}

}  // namespace qav1::uitest
