// SPDX-License-Identifier: MIT
#include "controls/StatusBarPanels.h"

#include <QLabel>

// Keeps the panel labels in a list whose positions are the indexes that callers pass. AddPanel
// puts each new label both into the bar's layout and at the end of that list, and nothing takes
// one out, so an index stays good for the bar's lifetime.
TdxStatusBar::TdxStatusBar(QWidget* parent) : QStatusBar(parent) {}

int TdxStatusBar::PanelCount() const
{
    return static_cast<int>(FPanels.size());
}

QString TdxStatusBar::PanelText(int index) const
{
    if (index < 0 || index >= PanelCount())
        return {};
    return FPanels[index]->text();
}

void TdxStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    FPanels[index]->setText(text);
}

QString TdxStatusBar::PanelToolTip(int index) const
{
    if (index < 0 || index >= PanelCount())
        return {};
    return FPanels[index]->property("plainToolTip").toString();
}

void TdxStatusBar::SetPanelToolTip(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    FPanels[index]->setProperty("plainToolTip", text);
    // Paths may hold "<": shown as written, line by line, never read as markup.
    FPanels[index]->setToolTip(
        text.isEmpty() ? text
                       : QStringLiteral("<p style='white-space:pre'>") +
                             text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                             QStringLiteral("</p>"));
}

int TdxStatusBar::AddPanel(const QString& text, int minimumWidth, int stretch)
{
    auto* panel = new QLabel(text, this);
    // Plain text: panels show paths and counts, which must not be read as markup.
    panel->setTextFormat(Qt::PlainText);
    if (minimumWidth > 0)
        panel->setMinimumWidth(minimumWidth);
    // A stretching panel takes the room the bar gives it: a long text never widens the window.
    if (stretch > 0)
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(panel, stretch);
    FPanels.append(panel);
    return PanelCount() - 1;
}
