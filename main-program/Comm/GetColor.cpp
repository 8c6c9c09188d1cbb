/*
 * Builds colours from 0-255 channel values and measures the contrast of text on a background by
 * sRGB relative luminance, after laying the text's alpha over the background.
 */
#include "Comm/GetColor.h"

#include <algorithm>
#include <cmath>

QColor getColor(float red, float green, float blue, float alpha)
{
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, alpha);
}

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(double r, double g, double b)
{
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

}  // namespace

double contrastRatio(const QColor& text, const QColor& background)
{
    const double a = text.alphaF();
    // Alpha blend per channel: at alpha 0.35, white (1) over black (0) gives 0.35.
    auto over = [a](double t, double b) { return t * a + b * (1 - a); };
    const double lt = luminance(over(text.redF(), background.redF()), over(text.greenF(), background.greenF()),
                                over(text.blueF(), background.blueF()));
    const double lb = luminance(background.redF(), background.greenF(), background.blueF());
    // The lighter luminance plus 0.05 over the darker plus 0.05: white on black gives 1.05 / 0.05
    // = 21, and two equal colours give 1.
    return (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05);
}
