// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// One text that the translator reads from a window's section: its key and the text it has now.
struct TFormText
{
    QString FKey;
    QString FText;
};

// Every text TranslateForm reads for `root`, in the walk's order, starting with the
// window's own caption; the window's texts are left as they are. Empty for a root without an
// object name. Defined in the GUI library. GUI thread.
QList<TFormText> FormTexts(QObject* root);

// A language file that holds every text of `windows` (sections sectionPrefix + "_" + window
// name), the About library's texts (section sectionPrefix + "_AboutBox") and every message
// (section "Quillet_M") with its current English text, headed by the
// section "Main" with the display name "English". Texts that are empty, and Qt's own parts
// (names starting "qt_"), are left out: there is nothing to translate in them. GUI thread.
QStringList LanguageTemplateLines(const QString& sectionPrefix, const QList<QObject*>& windows);
