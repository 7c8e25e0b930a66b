/*
 * Maps a limit class to how it is shown and told. LookOf gives a background, a text colour and a
 * triangle mark. LimitNote names the crossed limit with its number and unit for a tooltip.
 * LimitsSummary lists the sides that are set, in the order red low, yellow low, yellow high, red
 * high. All numbers go through LimitNumberText.
 */
#include "limit_marks.h"

#include <array>
#include <charconv>

namespace qav1 {

namespace {

// Amber with black text, and a deep red with white text: both keep a contrast of more
// than 4.5 : 1, and neither is the pale yellow of the chosen entry's box.
const QColor kYellow(255, 196, 0);
const QColor kYellowText(0, 0, 0);
const QColor kRed(192, 0, 0);
const QColor kRedText(255, 255, 255);

QString ClassWords(LimitClass c)
{
    switch (c) {
    case LimitClass::Inside: return {};
    case LimitClass::RedLow: return QStringLiteral("below the red low limit");
    case LimitClass::YellowLow: return QStringLiteral("below the yellow low limit");
    case LimitClass::YellowHigh: return QStringLiteral("above the yellow high limit");
    case LimitClass::RedHigh: return QStringLiteral("above the red high limit");
    }
    // A value outside the enumerators gets no words, as Inside does.
    return {};
}

}  // namespace

LimitLook LookOf(LimitClass c)
{
    switch (c) {
    case LimitClass::Inside: return {};
    case LimitClass::RedLow: return {kRed, kRedText, QStringLiteral("\u25BC")};
    case LimitClass::YellowLow: return {kYellow, kYellowText, QStringLiteral("\u25BD")};
    case LimitClass::YellowHigh: return {kYellow, kYellowText, QStringLiteral("\u25B3")};
    case LimitClass::RedHigh: return {kRed, kRedText, QStringLiteral("\u25B2")};
    }
    // A value outside the enumerators looks as Inside does: invalid colours and no mark.
    return {};
}

QString LimitNumberText(double limit)
{
    std::array<char, 32> text{};
    // Without a format, to_chars writes the shortest text that reads back as the same double, and
    // 32 characters hold any such text.
    const char* end = std::to_chars(text.data(), text.data() + text.size(), limit).ptr;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(end - text.data()));
}

QString LimitNote(const EntryLimits& limits, LimitClass c, const QString& unit)
{
    const std::optional<double> limit = limits.LimitOf(c);
    // An empty optional from LimitOf, as for Inside, gives no note.
    if (!limit) return {};
    const QString value = LimitNumberText(*limit);
    // Without a unit no trailing space is added: "below the yellow low limit 8.1".
    return ClassWords(c) + u' ' + (unit.isEmpty() ? value : value + u' ' + unit);
}

QString LimitsSummary(const EntryLimits& limits)
{
    QStringList sides;
    if (limits.redLow) sides << QStringLiteral("red below ") + LimitNumberText(*limits.redLow);
    if (limits.yellowLow) sides << QStringLiteral("yellow below ") + LimitNumberText(*limits.yellowLow);
    if (limits.yellowHigh) sides << QStringLiteral("yellow above ") + LimitNumberText(*limits.yellowHigh);
    if (limits.redHigh) sides << QStringLiteral("red above ") + LimitNumberText(*limits.redHigh);
    return sides.join(QStringLiteral(", "));
}

}  // namespace qav1
