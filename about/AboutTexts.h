// SPDX-License-Identifier: MIT
#pragma once

// The about box's translatable texts, shared by the About library (which shows them) and the
// program (which lists them in its language template). The library asks for each through
// QCoreApplication::translate with context KAboutContext and the key as disambiguation; the
// program answers from its language file's section "<prefix>_AboutBox".

inline constexpr const char* KAboutContext = "AboutBox";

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
inline constexpr TAboutText KAboutTexts[] = {KAboutCaption, KAboutInfo, KAboutNoBrowser};
