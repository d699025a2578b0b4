/*
 * Turns a language choice into a loaded catalog, searching the folders listed at the time of the
 * call, so SetTranslationFolders has to run before UseLanguage.
 */
#include "window/language.h"

TLanguage LanguageOfChoice(TLanguageChoice Choice) {
  switch (Choice) {
    case lcJapanese: return TLanguage::Japanese;
    case lcEnglish: return TLanguage::English;
    case lcAuto: break;
  }
  // Reached by lcAuto and by a value that matches no case.
  return LanguageOfEnvironment();
}

namespace {
std::vector<std::string> givenFolders;
}  // namespace

void SetTranslationFolders(std::vector<std::string> Folders) { givenFolders = std::move(Folders); }

std::vector<std::string> TranslationFolders() {
  if (!givenFolders.empty()) return givenFolders;
  std::vector<std::string> folders;
  const std::string program = ExecutableFolder();
  // With an empty program folder the path would start at the root, as "/../share".
  if (!program.empty()) folders.push_back(program + "/../share/plotix-disp/translations");
  folders.push_back(PLOTIX_INSTALLED_TRANSLATIONS);
  return folders;
}

bool UseLanguage(TLanguageChoice Choice) {
  return LoadTranslations(CatalogName, LanguageOfChoice(Choice), TranslationFolders());
}
