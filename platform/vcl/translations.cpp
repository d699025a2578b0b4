// The catalog is a QTranslator kept here and read directly, not installed
// into the application: Qt's own dialogs keep the translator of the
// system's language (application.cpp), and a catalog can be loaded before
// the application exists.
#include "platform/vcl/translations.h"

#include <QString>
#include <QTranslator>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/vcl/qt_bridge.h"

namespace {

// Chooses a language from locale settings, loads at most one catalog for it and looks texts up
// there. LanguageOfEnvironment feeds the process's variables to LanguageOfLocale, whose result is
// meant for LoadTranslations. The catalog and its language are replaced together there, and
// Translate falls back to the source text whenever the catalog gives nothing.
std::unique_ptr<QTranslator> loadedCatalog;
TLanguage loadedLanguage = TLanguage::Source;

// "ja_JP.UTF-8", "ja", "en_GB@euro" -> "ja", "ja", "en".
std::string LanguagePart(const std::string& locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

// The suffix is cut first, so "C.UTF-8" counts as C; an unset locale arrives as an empty string
// and counts too.
bool IsSourceLocale(const std::string& locale) {
  const std::string language = LanguagePart(locale);
  return language.empty() || language == "C" || language == "POSIX";
}

// An unset variable and one set to nothing look the same to callers, which lets both be skipped.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

const char* LanguageCode(TLanguage Language) {
  switch (Language) {
    case TLanguage::Japanese: return "ja";
    case TLanguage::English: return "en";
    case TLanguage::Source: break;
  }
  return "";
}

TLanguage LanguageOfLocale(const std::string& MessagesLocale, const std::string& LanguageList) {
  // As gettext: LANGUAGE counts only where the locale is not C.
  if (IsSourceLocale(MessagesLocale)) return TLanguage::Source;
  const std::string list = LanguageList.empty() ? MessagesLocale : LanguageList;
  std::size_t start = 0;
  // For "fr:ja" the first pass reads "fr" and sets start to 3, the second finds "ja". The last
  // entry ends at list.size(), so start then passes the size and the loop stops.
  while (start <= list.size()) {
    // Without a further colon find gives npos, which min turns into the end of the list.
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string language = LanguagePart(list.substr(start, end - start));
    if (language == "ja") return TLanguage::Japanese;
    if (language == "en") return TLanguage::English;
    start = end + 1;
  }
  return TLanguage::English;
}

TLanguage LanguageOfEnvironment() {
  std::string messages;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    messages = Environment(name);
    if (!messages.empty()) break;
  }
  return LanguageOfLocale(messages, Environment("LANGUAGE"));
}

bool LoadTranslations(const std::string& Name, TLanguage Language,
                      const std::vector<std::string>& Folders) {
  // Dropped before the search, so a failed load leaves source texts and not the previous language.
  loadedCatalog.reset();
  loadedLanguage = TLanguage::Source;
  if (Language == TLanguage::Source) return true;
  const QString file = vcl_qt::ToQString(Name + "_" + LanguageCode(Language) + ".qm");
  for (const std::string& folder : Folders) {
    // Each folder gets a fresh translator, and only one that loaded is kept.
    auto catalog = std::make_unique<QTranslator>();
    if (catalog->load(file, vcl_qt::ToQString(folder))) {
      loadedCatalog = std::move(catalog);
      loadedLanguage = Language;
      return true;
    }
  }
  return false;
}

TLanguage LoadedLanguage() { return loadedLanguage; }

AnsiString Translate(const char* Context, const char* Source) {
  if (loadedCatalog == nullptr) return Source;
  const QString translation = loadedCatalog->translate(Context, Source);
  // An empty result means no usable translation, so a text never turns blank.
  return translation.isEmpty() ? AnsiString(Source) : vcl_qt::FromQString(translation);
}

std::string ExecutableFolder() {
  // The error_code overload reports failure without throwing; the caller then gets an empty
  // string.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}
