// SPDX-License-Identifier: MIT
#include "common/gui/LanguageTemplate.h"

#include "about/AboutTexts.h"
#include "common/Messages.h"

#include <QObject>

using namespace Qt::StringLiterals;

// Builds a language file's lines in memory from the texts the windows hold at the moment, followed
// by the About texts and the messages. Values are taken as they stand, so the windows must still
// show English when this runs, or translated texts would end up under the display name "English".
QStringList LanguageTemplateLines(const QString& sectionPrefix, const QList<QObject*>& windows)
{
    QStringList lines{
        u"; Quillet language file. Copy it to <Language>.lng beside it, translate every value"_s,
        u"; after \"=\" and keep the keys. See TRANSLATING.md."_s,
        u"[Main]"_s,
        u"DisplayName=English"_s,
    };
    for (QObject* window : windows) {
        lines.append(QString());
        lines.append(u'[' + sectionPrefix + u'_' + window->objectName() + u']');
        // Starts afresh for each window, as a key may recur in another section.
        QStringList seen;
        for (const TFormText& text : FormTexts(window)) {
            // A key read twice (two objects of one name) is written once, as the file holds it.
            if (text.FText.isEmpty() || text.FKey.startsWith(u"qt_"_s) ||
                seen.contains(text.FKey, Qt::CaseInsensitive))
                continue;
            // Empty texts never get here, so of two objects sharing a key, the first with a text
            // supplies the line.
            seen.append(text.FKey);
            lines.append(text.FKey + u'=' + text.FText);
        }
    }
    lines.append(QString());
    lines.append(u'[' + sectionPrefix + u"_AboutBox]"_s);
    for (const TAboutText& text : KAboutTexts)
        lines.append(QString::fromUtf8(text.FKey) + u'=' + QString::fromUtf8(text.FEnglish));
    lines.append(QString());
    lines.append(u"[Quillet_M]"_s);
    for (const auto& [key, text] : MessageDefaults())
        lines.append(key + u'=' + text);
    return lines;
}
