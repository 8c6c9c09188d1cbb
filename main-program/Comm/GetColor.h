#pragma once
#include <QColor>

// Red, green and blue on 0-255, alpha on 0-1.
QColor getColor(float red, float green, float blue, float alpha);

// The contrast ratio (1 to 21) of `text`, laid with its alpha over the opaque
// `background`, against that background, by relative luminance.
double contrastRatio(const QColor& text, const QColor& background);
