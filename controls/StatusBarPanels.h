// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

// A status bar made of text panels, left to right in the order added. Each panel is a QLabel
// the bar owns; the labels have no object name, so a window walk sees only the bar itself.
// GUI thread.
class TdxStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TdxStatusBar(QWidget* parent = nullptr);

    int PanelCount() const;
    // "" for an index out of range.
    QString PanelText(int index) const;
    // Ignored for an index out of range.
    void SetPanelText(int index, const QString& text);
    // The tooltip as set: plain text, one line per "\n".
    QString PanelToolTip(int index) const;
    void SetPanelToolTip(int index, const QString& text);
    // Appends a panel and returns its index. A minimumWidth above 0 keeps the panel at least
    // that wide; stretch shares spare room as in QStatusBar::addWidget, and a panel that
    // stretches is never wider than that room, whatever its text.
    int AddPanel(const QString& text = QString(), int minimumWidth = 0, int stretch = 0);

private:
    QList<QLabel*> FPanels;
};
