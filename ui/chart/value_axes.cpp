/*
 * Plans which unit's axis each series is drawn against and which two units are on view, then
 * writes the parts of an axis: its power-of-ten factor, its title and its numbers. The exponent
 * from AxisExponent feeds ExponentText and ValueAxisTitle.
 */
#include "value_axes.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qav1 {

namespace {

int IndexOf(const std::vector<QString>& units, const QString& unit)
{
    const auto found = std::ranges::find(units, unit);
    return found == units.end() ? -1 : static_cast<int>(found - units.begin());
}

}  // namespace

ValueAxesPlan PlanValueAxes(const std::vector<QString>& seriesUnits, const QString& chosenLeft,
                            const QString& chosenRight)
{
    ValueAxesPlan plan;
    for (const QString& unit : seriesUnits) {
        // Each new unit is appended, so units keep first-seen order and unitOfSeries indexes into
        // them.
        int index = IndexOf(plan.units, unit);
        if (index < 0) {
            index = static_cast<int>(plan.units.size());
            plan.units.push_back(unit);
        }
        plan.unitOfSeries.push_back(index);
    }
    const int count = static_cast<int>(plan.units.size());
    // A null choice, or a unit no series has, gives -1.
    const int wantedLeft = chosenLeft.isNull() ? -1 : IndexOf(plan.units, chosenLeft);
    const int wantedRight = chosenRight.isNull() ? -1 : IndexOf(plan.units, chosenRight);
    plan.left = wantedLeft;
    for (int u = 0; plan.left < 0 && u < count; ++u)
        if (u != wantedRight) plan.left = u;
    // If the only unit is the one chosen for the right, the left still takes unit 0, and the right
    // then gives it up.
    if (plan.left < 0 && count > 0) plan.left = 0;
    // With a single unit, the right stays -1.
    plan.right = wantedRight != plan.left ? wantedRight : -1;
    for (int u = 0; plan.right < 0 && u < count; ++u)
        if (u != plan.left) plan.right = u;
    return plan;
}

int AxisExponent(double low, double high)
{
    const double largest = std::max(std::abs(low), std::abs(high));
    if (!std::isfinite(largest) || largest == 0.0) return 0;
    if (largest >= 1e-3 && largest < 1e6) return 0;
    // E.g. 2.5e7 gives floor(log10) = 7 and floor(7 / 3) = 2, so 6; 4e-4 gives -4 and floor(-1.33)
    // = -2, so -6.
    return 3 * static_cast<int>(std::floor(std::floor(std::log10(largest)) / 3.0));
}

QString ExponentText(int exponent)
{
    if (exponent == 0) return {};
    static const QString kSuperscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString text = QStringLiteral("×10");
    if (exponent < 0) text += QChar(0x207B);  // superscript minus
    for (const QChar digit : QString::number(std::abs(exponent))) text += kSuperscripts.at(digit.digitValue());
    return text;
}

QString ValueAxisTitle(const QString& unit, int exponent, const QStringList& labels)
{
    QStringList parts;
    if (exponent != 0) parts << ExponentText(exponent);
    if (!unit.isEmpty()) parts << unit;
    // The labels stand in only when there is neither an exponent nor a unit.
    if (parts.isEmpty()) return labels.join(QStringLiteral(", "));
    return parts.join(u' ');
}

QLocale AxisNumberLocale(const RenderLocale& locale)
{
    QLocale numbers = locale.locale;
    // The window's locale is kept when its decimal point matches; otherwise German supplies a
    // comma and C supplies a point.
    if (numbers.decimalPoint() != QString(locale.decimalPoint))
        numbers = locale.decimalPoint == u',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    return numbers;
}

QString CompactNumber(double value, const RenderLocale& locale)
{
    return AxisNumberLocale(locale).toString(value, 'g', 4);
}

}  // namespace qav1
