#pragma once
// Whether a label shows its whole text: compared, pixel for pixel, with the
// same text given room above and below.
#include <QImage>
#include <QLabel>
#include <QMargins>

// Pixels the label paints.
inline int inkOf(QWidget* label)
{
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return ink;
}

// Whether the label's text is painted whole: the same label with room above
// and below paints no more.
inline bool paintedWhole(QLabel* label)
{
    QLabel roomy;
    roomy.setFont(label->font());
    roomy.setTextFormat(label->textFormat());
    roomy.setWordWrap(label->wordWrap());
    roomy.setAlignment(label->alignment());
    roomy.setStyleSheet(QStringLiteral("QLabel { color: black; background: transparent; }"));
    const QMargins m = label->contentsMargins();
    roomy.setContentsMargins(m.left(), m.top() + 20, m.right(), m.bottom() + 20);
    roomy.setText(label->text());
    roomy.resize(label->width(), label->height() + 40);
    const QString sheet = label->styleSheet();
    label->setStyleSheet(QStringLiteral("QLabel { color: black; background: transparent; }"));
    const int ink = inkOf(label);
    label->setStyleSheet(sheet);
    return ink >= inkOf(&roomy) && ink > 0;
}
