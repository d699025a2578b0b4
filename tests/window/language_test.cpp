// The window in the user's language: which language a locale asks for, the
// catalogs as the build compiled them, the window's texts in each language,
// that every caption fits its control at the original's size, and the
// choice in the context menu.
#include <QTest>

#include <cstdlib>
#include <optional>

#include "settings/settings_texts.h"
#include "tests/window/main_form_test_support.h"
#include "window/dialect_form.h"
#include "window/display_texts.h"
#include "window/language.h"
#include "window/language_form.h"
#include "window/line_settings_form.h"
#include "window/texts.h"

namespace {

using namespace window_test;

TEST(LanguageOfLocale, FollowsTheMessagesLocaleThenTheLanguageList) {
  const struct {
    const char* messages;
    const char* languageList;
    TLanguage expected;
  } cases[] = {
      {"", "", TLanguage::Source},  // nothing set: the C locale
      {"C", "", TLanguage::Source},
      {"POSIX", "", TLanguage::Source},
      {"C.UTF-8", "", TLanguage::Source},
      {"C.UTF-8", "en", TLanguage::Source},  // LANGUAGE counts only beside a real locale
      {"ja_JP.UTF-8", "", TLanguage::Japanese},
      {"ja_JP.eucJP", "", TLanguage::Japanese},
      {"ja", "", TLanguage::Japanese},
      {"en_US.UTF-8", "", TLanguage::English},
      {"en_GB@euro", "", TLanguage::English},
      {"de_DE.UTF-8", "", TLanguage::English},
      {"fr_FR.UTF-8", "", TLanguage::English},
      {"de_DE.UTF-8", "de:ja", TLanguage::Japanese},  // the first language there is a catalog of
      {"ja_JP.UTF-8", "de:en_GB:ja", TLanguage::English},
      {"ja_JP.UTF-8", "fr", TLanguage::English},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageOfLocale(c.messages, c.languageList), c.expected)
        << "\"" << c.messages << "\" with LANGUAGE \"" << c.languageList << "\"";
  }
}

// Sets the locale's variables for a test and puts them back after it.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(LanguageOfEnvironment, TakesLcAllThenLcMessagesThenLang) {
  LocaleEnvironment environment;
  using V = std::optional<std::string>;
  const struct {
    V language, lcAll, lcMessages, lang;
    TLanguage expected;
  } cases[] = {
      {{}, {}, {}, {}, TLanguage::Source},
      {{}, {}, {}, V("ja_JP.UTF-8"), TLanguage::Japanese},
      {{}, {}, V("de_DE.UTF-8"), V("ja_JP.UTF-8"), TLanguage::English},
      {{}, V("C"), V("de_DE.UTF-8"), V("ja_JP.UTF-8"), TLanguage::Source},
      {{}, V("ja_JP.UTF-8"), {}, V("C"), TLanguage::Japanese},
      {V("ja"), {}, {}, V("en_US.UTF-8"), TLanguage::Japanese},
      {V(""), {}, {}, V("en_US.UTF-8"), TLanguage::English},
      {V("en"), {}, {}, V("POSIX"), TLanguage::Source},
  };
  int row = 0;
  for (const auto& c : cases) {
    LocaleEnvironment::Set("LANGUAGE", c.language);
    LocaleEnvironment::Set("LC_ALL", c.lcAll);
    LocaleEnvironment::Set("LC_MESSAGES", c.lcMessages);
    LocaleEnvironment::Set("LANG", c.lang);
    EXPECT_EQ(LanguageOfEnvironment(), c.expected) << "row " << row;
    EXPECT_EQ(LanguageOfChoice(lcAuto), c.expected) << "row " << row;
    ++row;
  }
  EXPECT_EQ(LanguageOfChoice(lcJapanese), TLanguage::Japanese);
  EXPECT_EQ(LanguageOfChoice(lcEnglish), TLanguage::English);
}

// The catalogs as the build compiled them; nothing loaded after each test.
class Catalogs {
 public:
  Catalogs() { SetTranslationFolders({PLOTIX_CATALOG_FOLDER}); }
  ~Catalogs() {
    LoadTranslations(CatalogName, TLanguage::Source, {});
    SetTranslationFolders({});
  }
  static bool Use(TLanguage language) {
    return LoadTranslations(CatalogName, language, {"/nonexistent", PLOTIX_CATALOG_FOLDER});
  }
};

TEST(Translations, EachCatalogLoadsAndNoneGivesTheSourceTexts) {
  Catalogs catalogs;
  EXPECT_EQ(Translate("texts", texts::ReceiveCaption), "データ受信");
  EXPECT_EQ(LoadedLanguage(), TLanguage::Source);
  const struct {
    TLanguage language;
    const char* receive;     // an original text
    const char* deviceGone;  // a text added in English
    const char* openFailed;  // the serial component's message
  } cases[] = {
      {TLanguage::Japanese, "データ受信", "受信中にデバイスがなくなりました。",
       "ポートをオープンできませんでした"},
      {TLanguage::English, "Receive", "The device went away during the capture.",
       "The port could not be opened"},
      {TLanguage::Source, "データ受信", "The device went away during the capture.",
       "ポートをオープンできませんでした"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(LanguageCode(c.language));
    ASSERT_TRUE(Catalogs::Use(c.language));
    EXPECT_EQ(LoadedLanguage(), c.language);
    EXPECT_EQ(texts::Tr(texts::ReceiveCaption), c.receive);
    EXPECT_EQ(texts::Tr(texts::DeviceGone), c.deviceGone);
    EXPECT_EQ(Translate("comm_messages", "ポートをオープンできませんでした"), c.openFailed);
    // What no catalog holds comes back as it is.
    EXPECT_EQ(texts::Tr(texts::CaptureFolder), "c:\\plotix\\");
  }
  // A folder without the catalogs: the source texts, and it says so.
  EXPECT_FALSE(LoadTranslations(CatalogName, TLanguage::English, {"/nonexistent"}));
  EXPECT_EQ(LoadedLanguage(), TLanguage::Source);
  EXPECT_EQ(texts::Tr(texts::ReceiveCaption), "データ受信");
}

// The window made as the program makes it, once the language is loaded.
class LanguageWindowTest : public FormTest {
 protected:
  void Use(TLanguage language) {
    ASSERT_TRUE(Catalogs::Use(language));
    Form1->ShowTexts();
    Application->ProcessMessages();
  }
  std::vector<std::string> MenuCaptions() const {
    std::vector<std::string> captions;
    for (TMenuItem* item : Form1->PopupMenu1()->Items()) captions.push_back(item->Caption());
    return captions;
  }
  // Every control of a form with a caption that does not fit; empty when all do.
  static std::vector<std::string> Clipped(TWinControl& form) {
    std::vector<std::string> clipped;
    for (TControl* control : form.Controls()) {
      if (!control->Caption().empty() && !control->CaptionFits(control->Caption())) {
        clipped.push_back(control->Caption());
      }
    }
    return clipped;
  }
  Catalogs catalogs_;
};

TEST_F(LanguageWindowTest, TheWindowShowsTheTextsOfTheLanguageLoaded) {
  const struct {
    TLanguage language;
    std::vector<std::string> buttons;
    std::vector<std::string> menu;
    const char* dropped;
  } cases[] = {
      {TLanguage::English,
       {"Display", "Receive", "Print", "Clear"},
       {"Line settings...", "Listen", "HP-GL dialect...", "Fit to window", "Save picture…",
        "Language..."},
       "Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:\na.txt"},
      {TLanguage::Japanese,
       {"データ表示", "データ受信", "印刷", "画面消去"},
       {"通信設定...", "連続受信", "描画方式...", "全体表示", "画像を保存…", "言語 (Language)..."},
       "表示できるのは HP-GL ファイル (.hpg, .hpgl, .plt) "
       "だけです。次のファイルは表示しません:\na.txt"},
      {TLanguage::Source,
       {"データ表示", "データ受信", "印刷", "画面消去"},
       {"通信設定...", "連続受信", "描画方式...", "全体表示", "画像を保存…", "言語 (Language)..."},
       "Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:\na.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(LanguageCode(c.language));
    Use(c.language);
    EXPECT_EQ((std::vector<std::string>{Form1->Button1->Caption(), Form1->Button2->Caption(),
                                        Form1->Button3->Caption(), Form1->Button4->Caption()}),
              c.buttons);
    EXPECT_EQ(MenuCaptions(), c.menu);
    errors_.clear();
    try {
      Form1->DropFiles({"a.txt"});
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message, c.dropped);
    }
  }
}

// The port is a plain file: the capture's message, both of its lines, in
// the language loaded.
TEST_F(LanguageWindowTest, APortThatIsNoSerialDeviceIsToldInTheLanguage) {
  const fs::path file = prefix_.Root() / "plain-file";
  WriteBytes(file, "x");
  WriteBytes(prefix_.Root() / "plotix-disp.ini", "[Line]\nPort=" + file.string() + "\n");
  const struct {
    TLanguage language;
    std::string message;
  } cases[] = {
      {TLanguage::Japanese,
       "ポートをオープンできませんでした\n" + file.string() + " はシリアルデバイスではありません"},
      {TLanguage::English,
       "The port could not be opened\n" + file.string() + " is not a serial device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(LanguageCode(c.language));
    Use(c.language);
    errors_.clear();
    Form1->Button2->Click();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], c.message);
    EXPECT_EQ(Form1->Button2->Caption(), texts::Tr(texts::ReceiveCaption));
  }
}

// At the original's size, with the window's font, no caption of the window
// or its dialogs is cut, in either language: every caption a button takes
// while its command runs too.
TEST_F(LanguageWindowTest, EveryCaptionFitsItsControlAtTheOriginalsSize) {
  for (TLanguage language : {TLanguage::Japanese, TLanguage::English}) {
    SCOPED_TRACE(LanguageCode(language));
    Use(language);
    const struct {
      TButton* button;
      std::vector<const char*> captions;
    } buttons[] = {
        {Form1->Button1, {texts::DisplayCaption, texts::DrawingCaption}},
        {Form1->Button2,
         {texts::ReceiveCaption, texts::WaitingCaption, texts::ReceivingCaption,
          texts::ListeningCaption}},
        {Form1->Button3, {texts::PrintCaption}},
        {Form1->Button4, {texts::ClearCaption}},
    };
    for (const auto& b : buttons) {
      // The original's place and size, whatever the language.
      EXPECT_EQ(b.button->Width(), b.button == Form1->Button1   ? 81
                                   : b.button == Form1->Button3 ? 49
                                                                : 75);
      for (const char* caption : b.captions) {
        EXPECT_TRUE(b.button->CaptionFits(texts::Tr(caption))) << texts::Tr(caption);
      }
    }
    TLineSettingsForm lineSettings(nullptr);
    EXPECT_EQ(Clipped(lineSettings), std::vector<std::string>{});
    TDialectForm dialect(nullptr);
    EXPECT_EQ(Clipped(dialect), std::vector<std::string>{});
    TLanguageForm languageForm(nullptr);
    EXPECT_EQ(Clipped(languageForm), std::vector<std::string>{});
  }
  // The measure itself: a caption longer than the button is cut.
  EXPECT_FALSE(Form1->Button3->CaptionFits("Print the plot on paper"));
}

// The dialog of the context menu's item: the choice changes the window at
// once and is kept as [Display] Language; Cancel changes nothing.
TEST_F(LanguageWindowTest, TheLanguageItemChangesTheWindowAndKeepsTheChoice) {
  const fs::path settingsFile = prefix_.Root() / "plotix-disp.ini";
  WriteBytes(settingsFile, "[Line]\nBitRate=9600\n");
  const auto answer = [](std::optional<TLanguageChoice> choice, std::vector<std::string>* shown) {
    AnswerNextModal([=](QWidget* modal) {
      ASSERT_NE(LanguageForm, nullptr);
      ASSERT_EQ(modal, WidgetOf(LanguageForm));
      shown->push_back(modal->windowTitle().toStdString());
      for (TRadioButton* button : LanguageForm->LanguageButtons) {
        shown->push_back((button->Checked() ? "(x) " : "( ) ") + button->Caption());
      }
      if (!choice) {
        QTest::mouseClick(WidgetOf(LanguageForm->CancelButton), Qt::LeftButton);
        return;
      }
      LanguageForm->LanguageButtons[*choice]->SetChecked(true);
      QTest::mouseClick(WidgetOf(LanguageForm->OkButton), Qt::LeftButton);
    });
  };
  std::vector<std::string> shown;
  answer(lcEnglish, &shown);
  Form1->LanguageItem()->Click();
  EXPECT_EQ(shown,
            (std::vector<std::string>{"言語", "(x) システムの言語", "( ) 日本語", "( ) English"}));
  EXPECT_EQ(LoadedLanguage(), TLanguage::English);
  EXPECT_EQ(Form1->Button2->Caption(), "Receive");
  EXPECT_EQ(Form1->LanguageItem()->Caption(), "Language...");
  EXPECT_TRUE(
      ReadBytes(settingsFile).ends_with("[Display]\nFit=false\nDialect=plotix\nLanguage=en\n"))
      << ReadBytes(settingsFile);

  shown.clear();
  answer(std::nullopt, &shown);
  Form1->LanguageItem()->Click();
  EXPECT_EQ(shown, (std::vector<std::string>{"Language", "( ) The system's language", "( ) 日本語",
                                             "(x) English"}));
  EXPECT_EQ(Form1->Button2->Caption(), "Receive");

  shown.clear();
  answer(lcJapanese, &shown);
  Form1->LanguageItem()->Click();
  EXPECT_EQ(LoadedLanguage(), TLanguage::Japanese);
  EXPECT_EQ(Form1->Button2->Caption(), "データ受信");
  EXPECT_TRUE(
      ReadBytes(settingsFile).ends_with("[Display]\nFit=false\nDialect=plotix\nLanguage=ja\n"))
      << ReadBytes(settingsFile);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// [Display] Language and --language: the three names, any letter case; a
// wrong one says what is allowed; a file without the key gains none.
TEST(LanguageSetting, ReadsTheThreeChoicesAndIsWrittenOnlyOnceSet) {
  const struct {
    const char* text;
    bool good;
    TLanguageChoice expected;
  } cases[] = {
      {"auto", true, lcAuto},    {"ja", true, lcJapanese}, {"EN", true, lcEnglish},
      {" en ", true, lcEnglish}, {"de", false, lcAuto},    {"japanese", false, lcAuto},
  };
  for (const auto& c : cases) {
    TLineSettings settings;
    int line = 0;
    AnsiString error;
    EXPECT_EQ(ParseLineSettings(std::string("[Display]\nLanguage=") + c.text + "\n", settings, line,
                                error),
              c.good)
        << c.text;
    EXPECT_EQ(settings.Language, c.expected) << c.text;
    if (!c.good) {
      EXPECT_EQ(error, std::string("The language is auto, ja or en: \"") + c.text + "\"");
    }
    TLineOverrides overrides;
    EXPECT_EQ(SetLineOverride(overrides, "Language", c.text, error), c.good) << c.text;
  }
  TLineSettings english;
  english.Language = lcEnglish;
  EXPECT_EQ(FormatLineSettings(TLineSettings{}).find("Language"), std::string::npos);
  EXPECT_NE(FormatLineSettings(english).find("[Display]\nFit=false\nDialect=plotix\nLanguage=en\n"),
            std::string::npos);
  EXPECT_EQ(MergeLineSettings("[Display]\nFit=true\n", TLineSettings{}).find("Language"),
            std::string::npos);
  // Once there, the line is kept and follows the choice.
  EXPECT_NE(MergeLineSettings("[Display]\nLanguage=en\n", TLineSettings{}).find("Language=auto"),
            std::string::npos);
}

}  // namespace
