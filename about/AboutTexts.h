// SPDX-License-Identifier: MIT
#pragma once

// The about box's translatable texts, shared by the About library (which shows them) and the
// program (which lists them in its language template). The library asks for each through
// QCoreApplication::translate with context KAboutContext and the key as disambiguation; the
// program answers from its language file's section "<prefix>_AboutBox". A "%1" stands for the
// value the line shows (the licence's name, the Qt version, the folder).

inline constexpr const char* KAboutContext = "AboutBox";

// The dynamic property of the host's application object that names its data folder; the box
// leaves the line out when the host sets none.
inline constexpr const char* KAboutDataFolderProperty = "QuilletDataFolder";

struct TAboutText
{
    const char* FKey;
    const char* FEnglish;
};

inline constexpr TAboutText KAboutCaption{"AboutBox.Caption", "About Quillet"};
inline constexpr TAboutText KAboutInfo{"AboutBox.InformativeText",
                                       "Finds and removes empty folders."};
inline constexpr TAboutText KAboutNoBrowser{"AboutBox.NoBrowser",
                                            "No web browser could be opened for this address:"};
inline constexpr TAboutText KAboutLicence{"AboutBox.Licence", "Licence: %1"};
inline constexpr TAboutText KAboutHomepage{"AboutBox.Homepage", "Homepage:"};
inline constexpr TAboutText KAboutQt{"AboutBox.QtVersion", "Runs on Qt %1"};
inline constexpr TAboutText KAboutDataFolder{"AboutBox.DataFolder", "Data folder:"};
inline constexpr TAboutText KAboutClose{"AboutBox.Close", "Close"};
inline constexpr TAboutText KAboutTexts[] = {KAboutCaption,    KAboutInfo,     KAboutNoBrowser,
                                             KAboutLicence,    KAboutHomepage, KAboutQt,
                                             KAboutDataFolder, KAboutClose};
