#include "window_colours.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qav1 {
namespace {

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& preferred, const QColor& background, const QColor& fallback)
{
    return ContrastRatio(preferred, background) >= kReadableContrast ? preferred : fallback;
}

bool IsDarkScheme(const QPalette& scheme)
{
    return scheme.color(QPalette::Window).lightness() < scheme.color(QPalette::WindowText).lightness();
}

BoxColours BoxColoursFor(const QPalette& scheme)
{
    if (!IsDarkScheme(scheme)) {
        const QColor white(255, 255, 255), black(0, 0, 0);
        return {.background = white, .text = black, .chosenBackground = QColor(255, 255, 192), .chosenText = black};
    }
    const QColor text = scheme.color(QPalette::Text);
    const QColor amber(92, 80, 24);
    return {.background = scheme.color(QPalette::Base),
            .text = text,
            .chosenBackground = amber,
            .chosenText = ReadableOn(text, amber, QColor(255, 255, 255))};
}

IndicatorColours IndicatorColoursFor(const QPalette& scheme)
{
    if (!IsDarkScheme(scheme)) return {};
    // The style fills the indicator with the text-box colour, which a dark scheme makes
    // as dark as the face around it: the round buttons would vanish.
    return {.fill = QColor(170, 170, 170), .dot = QColor(20, 20, 20)};
}

QColor QuietTextOn(const QPalette& scheme, const QColor& background)
{
    // A placeholder colour is often the text colour made half transparent: judged as drawn.
    const QColor placeholder = scheme.color(QPalette::PlaceholderText);
    const double alpha = placeholder.alphaF();
    const auto over = [&](double a, double b) { return a * alpha + b * (1.0 - alpha); };
    const QColor drawn = QColor::fromRgbF(float(over(placeholder.redF(), background.redF())),
                                          float(over(placeholder.greenF(), background.greenF())),
                                          float(over(placeholder.blueF(), background.blueF())));
    if (ContrastRatio(drawn, background) >= kReadableContrast) return placeholder;
    const QColor text = scheme.color(QPalette::Text);
    constexpr double kTextShare = 0.65;
    const auto mix = [&](double t, double b) { return t * kTextShare + b * (1.0 - kTextShare); };
    return QColor::fromRgbF(float(mix(text.redF(), background.redF())), float(mix(text.greenF(), background.greenF())),
                            float(mix(text.blueF(), background.blueF())));
}

void KeepQuietTextReadable(QWidget& widget, const QColor& background)
{
    const QWidget* window = widget.window();
    QPalette palette = widget.palette();
    palette.setColor(QPalette::PlaceholderText, QuietTextOn(window->palette(), background));
    widget.setPalette(palette);
}

void SetBoxColours(QWidget& box, const QColor& background, const QColor& text)
{
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    box.setPalette(palette);
}

}  // namespace qav1
