// SPDX-License-Identifier: MIT
#include "controls/Contrast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>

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

// A focus frame two pixels wide just inside `rect`, so the focus shows on every palette: in
// the highlight colour where that stands out well from `behind`, else in the text's colour
// `text`, which does.
void DrawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette,
                    const QColor& behind, const QColor& text, bool plain = false)
{
    if (rect.width() < 4 || rect.height() < 4)
        return;
    const QColor highlight = palette.color(QPalette::Highlight);
    // 4.5 rather than 3: the face a style paints is often a gradient a little off `behind`.
    const QColor colour = !plain && ContrastRatio(highlight, behind) >= 4.5 ? highlight : text;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 1));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->drawRect(rect.adjusted(1, 1, -2, -2));
    painter->restore();
}

class TContrastStyle : public QProxyStyle
{
public:
    // Mnemonics are underlined at all times, as most desktop themes show them: a theme that
    // shows them only while Alt is held leaves menu titles reading "File(F)".
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_UnderlineShortcut)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (control != CC_ToolButton || tool == nullptr || painter == nullptr ||
            !tool->features.testFlag(QStyleOptionToolButton::HasMenu) ||
            tool->features.testFlag(QStyleOptionToolButton::MenuButtonPopup)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // A button that opens its menu at once shows the drop-down arrow in its corner in
        // every style: some leave it out when the caption is under the icon.
        QStyleOptionToolButton plain(*tool);
        plain.features &= ~QStyleOptionToolButton::HasMenu;
        QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        const int side = proxy()->pixelMetric(PM_MenuButtonIndicator, tool, widget);
        QStyleOptionToolButton arrow(*tool);
        const QRect r = tool->rect;
        arrow.rect = visualRect(
            tool->direction, r,
            QRect(r.right() + 5 - side, r.y() + r.height() - side + 4, side - 6, side - 6));
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item != nullptr && painter != nullptr &&
            item->text.contains(u'&')) {
            // Some styles keep the mnemonics hidden until Alt is held, whatever the hint says:
            // the title is drawn here, its mnemonic underlined, over the style's item without
            // its text, in the colours the common style gives it.
            QStyleOptionMenuItem bare(*item);
            bare.text.clear();
            QProxyStyle::drawControl(element, &bare, painter, widget);
            const bool lit =
                item->state.testFlag(State_Selected) && item->state.testFlag(State_Sunken);
            // Drawn by the painter: such a style hides mnemonics in its own text drawing too.
            const QPalette::ColorGroup group =
                item->state.testFlag(State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            painter->save();
            painter->setPen(
                item->palette.color(group, lit ? QPalette::HighlightedText : QPalette::ButtonText));
            painter->drawText(item->rect,
                              Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip |
                                  Qt::TextSingleLine,
                              item->text);
            painter->restore();
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        if (option == nullptr || painter == nullptr || !option->state.testFlag(State_HasFocus))
            return;
        // Push buttons and the frames of lists get a frame of their own: some themes show
        // their focus faintly or not at all (a button's a shade of its border).
        const QPalette& palette = option->palette;
        if (element == CE_PushButton)
            DrawFocusFrame(painter, option->rect.adjusted(3, 3, -3, -3), palette,
                           palette.color(QPalette::Button), palette.color(QPalette::ButtonText));
        else if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView*>(widget))
            // Over the list's own border, whose colour the style knows and we do not: the text's
            // colour stands out from any border.
            DrawFocusFrame(painter, option->rect, palette, palette.color(QPalette::Base),
                           palette.color(QPalette::Text), true);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect && option != nullptr && painter != nullptr) {
            // Check boxes, radio buttons and list rows: a frame that stands out from what is
            // behind it, where themes draw a faint dotted line or nothing.
            const bool row = qobject_cast<const QAbstractItemView*>(widget) != nullptr;
            const QPalette& palette = option->palette;
            DrawFocusFrame(painter, option->rect, palette,
                           palette.color(row ? QPalette::Base : QPalette::Window),
                           palette.color(row ? QPalette::Text : QPalette::WindowText));
            return;
        }
        if (element == PE_IndicatorArrowDown && option != nullptr && painter != nullptr &&
            qobject_cast<const QToolButton*>(widget) != nullptr) {
            // A tool button's drop-down arrow in the text's colour: a dark theme may draw it in
            // nearly the bar's own.
            QStyleOption arrow(*option);
            const QColor behind = option->palette.color(QPalette::Button);
            arrow.palette.setColor(
                QPalette::ButtonText,
                StandingOut(option->palette.color(QPalette::ButtonText), behind, 4.5));
            arrow.palette.setColor(QPalette::WindowText, arrow.palette.color(QPalette::ButtonText));
            arrow.palette.setColor(QPalette::Text, arrow.palette.color(QPalette::ButtonText));
            QProxyStyle::drawPrimitive(element, &arrow, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (option == nullptr || painter == nullptr ||
            (element != PE_IndicatorItemViewItemCheck && element != PE_IndicatorCheckBox))
            return;
        const QPalette& palette = option->palette;
        const bool selected = element == PE_IndicatorItemViewItemCheck &&
                              option->state.testFlag(QStyle::State_Selected);
        QColor behind;
        QColor text;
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
