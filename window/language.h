// The window's language: the choice of the settings ([Display] Language,
// --language) made into the catalog of translations that is loaded.
//
// auto follows the locale (LanguageOfEnvironment): the original's texts
// under C or POSIX, Japanese under a Japanese locale, English under any
// other. The catalogs, plotix-disp_ja.qm and plotix-disp_en.qm, are looked
// for beside the program (../share/plotix-disp/translations, which is where
// the build puts them too) and then where the package installs them.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/translations.h"
#include "settings/line_settings.h"

// The catalogs' name before "_<code>.qm".
inline constexpr char CatalogName[] = "plotix-disp";

// The language the choice stands for in this environment.
TLanguage LanguageOfChoice(TLanguageChoice Choice);

// The folders searched for the catalogs, in order.
std::vector<std::string> TranslationFolders();
// Searches these instead (a test's build folder); empty: the usual ones.
void SetTranslationFolders(std::vector<std::string> Folders);

// Loads the catalog of the choice's language (none for the source texts).
// False when it cannot be found: the window then shows the source texts.
bool UseLanguage(TLanguageChoice Choice);
