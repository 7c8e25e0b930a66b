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

// share of a and the rest of b.
QColor Mix(const QColor& a, const QColor& b, double share)
{
    const auto mix = [share](double x, double y) { return float(x * share + y * (1.0 - share)); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

// A grey between the face and the text that stands out from the face as a control's edge.
QColor EdgeOn(const QColor& face, const QColor& text)
{
    for (const double share : {0.4, 0.5, 0.6, 0.7, 0.8}) {
        const QColor edge = Mix(text, face, share);
        if (ContrastRatio(edge, face) >= kVisibleEdgeContrast) return edge;
    }
    return text;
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
        return {.background = white, .text = black, .chosenBackground = QColor(255, 255, 192), .chosenText = black, .border = QColor()};
    }
    const QColor text = scheme.color(QPalette::Text);
    const QColor amber(92, 80, 24);
    return {.background = scheme.color(QPalette::Base),
            .text = text,
            .chosenBackground = amber,
            .chosenText = ReadableOn(text, amber, QColor(255, 255, 255)),
            .border = EdgeOn(scheme.color(QPalette::Window), text)};
}

IndicatorColours IndicatorColoursFor(const QPalette& scheme)
{
    if (!IsDarkScheme(scheme)) return {};
    // The style fills the indicator with the text-box colour, which a dark scheme makes
    // as dark as the face around it: the round buttons would vanish.
    return {.fill = QColor(170, 170, 170),
            .dot = QColor(20, 20, 20),
            .chosenFill = QColor(255, 255, 255),
            .chosenDot = QColor(0, 0, 0)};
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
    // As little of the background as keeps the text readable.
    const QColor text = scheme.color(QPalette::Text);
    for (const double share : {0.65, 0.75, 0.85}) {
        const QColor mixed = Mix(text, background, share);
        if (ContrastRatio(mixed, background) >= kReadableContrast) return mixed;
    }
    return text;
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
