// SPDX-License-Identifier: MIT
#include "controls/Contrast.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// Outlines tick boxes in a colour that stands out from what lies behind them, using contrast
// arithmetic that other code can also call. TContrastStyle lets the underlying style paint the
// box, takes the text and background colours from the palette and asks StandingOut for the outline
// colour. StandingOut blends the two with Mix and measures each blend with ContrastRatio, which
// compares the Luminance of both colours.
double Channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

class TContrastStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The base style paints first, so the outline ends up on top of its box.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (option == nullptr || painter == nullptr ||
            (element != PE_IndicatorItemViewItemCheck && element != PE_IndicatorCheckBox))
            return;
        const QPalette& palette = option->palette;
        const bool selected = element == PE_IndicatorItemViewItemCheck &&
                              option->state.testFlag(QStyle::State_Selected);
        QColor behind;
        QColor text;
        // An item view's box lies on its row, so selection changes both colours.
        if (selected) {
            behind = palette.color(QPalette::Highlight);
            text = palette.color(QPalette::HighlightedText);
        } else if (element == PE_IndicatorItemViewItemCheck) {
            behind = palette.color(QPalette::Base);
            text = palette.color(QPalette::Text);
        } else {
            behind = palette.color(widget != nullptr ? widget->backgroundRole() : QPalette::Window);
            text = palette.color(QPalette::WindowText);
        }
        const QRect box = option->rect;
        const int side = std::min(box.width(), box.height());
        const QRect square(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2,
                           side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(StandingOut(text, behind), 1));
        // A one-pixel pen covers one pixel more than the rectangle's size: for a side of 16, a
        // 15-wide rectangle outlines exactly 16 pixels.
        painter->drawRect(square.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Taking the lighter colour as numerator makes the argument order irrelevant; black and white
    // give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool PaletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor StandingOut(const QColor& toward, const QColor& behind, double ratio)
{
    // Starts at 40% of the way to `toward`. For white toward black at ratio 3, 40% gives about
    // 2.85 and fails, so the 50% grey, at about 3.98, is returned.
    for (int step = 4; step < 10; ++step) {
        const QColor c = Mix(behind, toward, step / 10.0);
        if (ContrastRatio(c, behind) >= ratio)
            return c;
    }
    return toward;
}

void InstallContrastStyle()
{
    // QApplication owns the style and may delete it; the QPointer then turns null, so a later call
    // installs a new one instead of comparing a dangling pointer.
    static QPointer<QStyle> installed;
    if (installed != nullptr && QApplication::style() == installed)
        return;
    auto* style = new TContrastStyle;
    QApplication::setStyle(style);
    installed = style;
}
