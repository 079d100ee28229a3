// SPDX-License-Identifier: MIT
#include "common/gui/LanguageCatalogue.h"

#include "about/AboutTexts.h"
#include "common/PLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// Answers the About library's requests from the language file loaded at the time of asking.
class TAboutCatalogue : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No file is ever loaded into this translator, so the base class would call it empty.
    // installTranslator() returns false for an empty translator, and the install code below would
    // then delete it.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(sourceText);
        Q_UNUSED(n);
        // A null string makes Qt ask the next translator and, when none answers, use the source
        // text.
        if (Language == nullptr || disambiguation == nullptr ||
            qstrcmp(context, KAboutContext) != 0)
            return {};
        // The disambiguation serves as the key in the language file.
        return Language->ReadText(Language->FSection + QStringLiteral("_AboutBox"),
                                  QString::fromUtf8(disambiguation), QString());
    }
};

// The application owns the translator and may delete it first; the QPointer then turns null
// instead of dangling.
QPointer<QTranslator>& QtCatalogue()
{
    static QPointer<QTranslator> catalogue;
    return catalogue;
}

QPointer<QTranslator>& AboutCatalogue()
{
    static QPointer<QTranslator> catalogue;
    return catalogue;
}

} // namespace

// The display name is tried before the name, each against a language's own name and its English
// one, ignoring case. "Deutsch" and "German" both give QLocale(QLocale::German): the territory of
// the matching locale is dropped.
QLocale LanguageLocale(const QString& name, const QString& displayName)
{
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QString& wanted : {displayName, name}) {
        // An empty name would equal the native name of any locale that has none.
        if (wanted.isEmpty())
            continue;
        for (const QLocale& locale : all) {
            if (locale.language() == QLocale::C)
                continue;
            if (wanted.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0 ||
                wanted.compare(QLocale::languageToString(locale.language()), Qt::CaseInsensitive) ==
                    0)
                return QLocale(locale.language());
        }
    }
    return QLocale::c();
}

void InstallLanguageCatalogues(const TLanguage& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Done before the index is checked, so an index out of range leaves Qt's own English texts
    // rather than the previous language's.
    delete QtCatalogue(); // removes itself from the application
    const int index = language.FLanguageIndex;
    if (index >= 0 && index < language.FLanguages.size()) {
        const QLocale locale =
            LanguageLocale(language.FLanguages[index], language.FDisplayNames.value(index));
        auto* qt = new QTranslator(app);
        // English needs none; a language Qt has no catalogue for keeps Qt's English texts.
        if (locale.language() != QLocale::C && locale.language() != QLocale::English &&
            qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(qt))
            QtCatalogue() = qt;
        else
            delete qt;
    }
    // Installed once and kept across language changes, because it looks up the global Language at
    // each request.
    if (AboutCatalogue().isNull()) {
        auto* about = new TAboutCatalogue(app);
        if (QCoreApplication::installTranslator(about))
            AboutCatalogue() = about;
        else
            delete about;
    }
}
