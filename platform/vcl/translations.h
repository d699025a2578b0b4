// The program's texts in the user's language.
//
// The program writes its texts in one language, the source texts (the
// original window's Japanese ones, and English ones added since), as named
// constants. A catalog holds their translations into one language: a Qt
// Linguist file NAME_<code>.ts in the tree, compiled to NAME_<code>.qm by
// lrelease at build time and installed with the program. Each text is found
// by its context (the namespace of its constants) and its source text.
//
// One catalog is loaded for the whole process; Translate reads it. Nothing
// loaded (the tools, the tests, the C locale) gives every source text as it
// stands. Load and read on the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/sysutils.h"

// The languages of the catalogs; Source is none, the texts as written.
enum class TLanguage { Source, Japanese, English };

// The catalog's code: "ja", "en"; "" for Source.
const char* LanguageCode(TLanguage Language);

// The language the locale asks for, as a program that uses gettext reads
// it: the messages' locale is the first set of LC_ALL, LC_MESSAGES, LANG;
// when it is C or POSIX (or none is set) the texts are the source texts;
// otherwise the list of LANGUAGE (colon-separated; the messages' locale
// when empty) is walked to the first language there is a catalog of,
// Japanese or English, and any other language list gives English.
TLanguage LanguageOfLocale(const std::string& MessagesLocale, const std::string& LanguageList);
// The same, from this process's environment.
TLanguage LanguageOfEnvironment();

// Loads the catalog NAME_<code>.qm of Language from the first of Folders
// that has it, in place of the one loaded. Source unloads. False when no
// folder has a readable catalog; the texts are then the source texts.
bool LoadTranslations(const std::string& Name, TLanguage Language,
                      const std::vector<std::string>& Folders);
// The language of the catalog loaded; Source when none is.
TLanguage LoadedLanguage();

// Source in the loaded catalog's language: its translation under Context,
// or Source itself when no catalog is loaded or the catalog has none.
AnsiString Translate(const char* Context, const char* Source);

// The folder of the running program's executable, a native path.
std::string ExecutableFolder();
