#include "window/main_form.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <variant>

#include "comm/commx.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/printers.h"
#include "plot/hpgl_renderer.h"
#include "plot/plot_print.h"
#include "settings/settings_texts.h"
#include "window/dialect_question.h"
#include "window/display_texts.h"
#include "window/instrument_draw.h"
#include "window/language.h"
#include "window/language_form.h"
#include "window/line_settings_form.h"
#include "window/main_form_layout.h"
#include "window/texts.h"

TForm1* Form1 = nullptr;
TBitmap* PlotBitmap = nullptr;
AnsiString PlotFileName;

namespace {

// The window's published fields, by the names its layout uses. The class to
// create is the field's own class.
using TFieldRef = std::variant<TButton* TForm1::*, TImage* TForm1::*, TLabel* TForm1::*,
                               TOpenDialog* TForm1::*, TCommX* TForm1::*,
                               TPrintDialog* TForm1::*>;
struct TPublishedField {
  const char* Name;
  TLayoutKind Kind;
  TFieldRef Field;
};
const TPublishedField PublishedFields[] = {
    {"Button1", TLayoutKind::Button, &TForm1::Button1},
    {"Button2", TLayoutKind::Button, &TForm1::Button2},
    {"Button3", TLayoutKind::Button, &TForm1::Button3},
    {"Button4", TLayoutKind::Button, &TForm1::Button4},
    {"Image1", TLayoutKind::Image, &TForm1::Image1},
    {"OpenDialog1", TLayoutKind::OpenDialog, &TForm1::OpenDialog1},
    {"CommX1", TLayoutKind::CommX, &TForm1::CommX1},
    {"PrintDialog1", TLayoutKind::PrintDialog, &TForm1::PrintDialog1},
    {"Label1", TLayoutKind::Label, &TForm1::Label1},
};

// The window's published handlers, by name.
struct TPublishedMethod {
  const char* Name;
  void (TForm1::*Method)(TComponent*);
};
const TPublishedMethod PublishedMethods[] = {
    {"Button1Click", &TForm1::Button1Click}, {"Button2Click", &TForm1::Button2Click},
    {"Button3Click", &TForm1::Button3Click}, {"Button4Click", &TForm1::Button4Click},
    {"OnCreate", &TForm1::OnCreate},         {"OnDestroy", &TForm1::OnDestroy},
};

[[noreturn]] void LayoutError(const char* what, const char* name) {
  throw Exception(AnsiString("Form1: ") + what + " " + name);
}

const TPublishedField& FieldNamed(const char* name) {
  for (const TPublishedField& field : PublishedFields) {
    if (std::strcmp(field.Name, name) == 0) return field;
  }
  LayoutError("no field", name);
}

TNotifyEvent* EventSlot(TComponent* component, const char* event) {
  if (std::strcmp(event, "OnClick") == 0) {
    if (auto* button = dynamic_cast<TButton*>(component)) return &button->OnClick;
  } else if (auto* form = dynamic_cast<TForm*>(component)) {
    if (std::strcmp(event, "OnCreate") == 0) return &form->TForm::OnCreate;
    if (std::strcmp(event, "OnDestroy") == 0) return &form->TForm::OnDestroy;
  }
  LayoutError("no event", event);
}

void PlaceControl(TControl* control, const TLayoutItem& item) {
  control->SetBounds(item.Left, item.Top, item.Width, item.Height);
  if (item.Caption != nullptr) control->SetCaption(texts::Tr(item.Caption));
  control->SetTabOrder(item.TabOrder);
}

// Non-visual components keep their defaults; controls take their place.
void SetUp(TComponent* component, const TLayoutItem& item) {
  if (auto* control = dynamic_cast<TControl*>(component)) PlaceControl(control, item);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  LoadLayout();
  FLineSettingsItem = std::make_unique<TMenuItem>(nullptr);
  FLineSettingsItem->SetShortCut("Ctrl+L");
  FLineSettingsItem->OnClick = [this](TComponent* sender) { LineSettingsClick(sender); };
  FListenItem = std::make_unique<TMenuItem>(nullptr);
  FListenItem->SetShortCut("Ctrl+R");
  FListenItem->SetChecked(false);
  FListenItem->OnClick = [this](TComponent* sender) { ListenClick(sender); };
  FDialectItem = std::make_unique<TMenuItem>(nullptr);
  FDialectItem->SetShortCut("Ctrl+D");
  FDialectItem->OnClick = [this](TComponent* sender) { DialectClick(sender); };
  FFitItem = std::make_unique<TMenuItem>(nullptr);
  FFitItem->SetChecked(false);
  FFitItem->OnClick = [this](TComponent* sender) { FitClick(sender); };
  FSavePictureItem = std::make_unique<TMenuItem>(nullptr);
  FSavePictureItem->SetShortCut("Ctrl+S");
  FSavePictureItem->OnClick = [this](TComponent* sender) { SavePictureClick(sender); };
  FLanguageItem = std::make_unique<TMenuItem>(nullptr);
  FLanguageItem->OnClick = [this](TComponent* sender) { LanguageClick(sender); };
  FSaveDialog = std::make_unique<TSaveDialog>(nullptr);
  FPopupMenu = std::make_unique<TPopupMenu>(nullptr);
  FPopupMenu->Add(FLineSettingsItem.get());
  FPopupMenu->Add(FListenItem.get());
  FPopupMenu->Add(FDialectItem.get());
  FPopupMenu->Add(FFitItem.get());
  FPopupMenu->Add(FSavePictureItem.get());
  FPopupMenu->Add(FLanguageItem.get());
  SetPopupMenu(FPopupMenu.get());
  CreateView();
  ShowTexts();
  OnKeyDown = [this](TComponent* sender, WORD& key) { FormKeyDown(sender, key); };
  OnDropFiles = [this](TComponent*, const std::vector<AnsiString>& files) { DropFiles(files); };
  OnResize = [this](TComponent* sender) { FormResize(sender); };
  FListenWindow = AllocateHWnd([this](TMessage& message) { ListenWindowMessage(message); });
}

TForm1::~TForm1() {
  // The port goes before the plot bitmap does.
  if (FListening) {
    CloseListenPort();
    if (FListenStored > 0) {
      FListenStored = 0;
      try {
        CloseFile(FListenFile);
      } catch (...) {
      }
    }
  }
  // A draw in progress ends at its next step; its picture goes nowhere.
  FListenToDisplay.clear();
  if (FListenDraw) FListenDraw->Terminate();
  FListenDraw.reset();
  FListenQuestion.reset();
  DeallocateHWnd(FListenWindow);
  FListenWindow = 0;
  // OnDestroy calls into this class: run it while this part still exists.
  DoDestroy();
  SetPopupMenu(nullptr);
  View1 = nullptr;
  FViewControl.reset();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::LoadLayout() {
  for (const TLayoutItem& item : MainFormLayout) {
    if (item.Kind == TLayoutKind::Form) {
      SetBounds(item.Left, item.Top, item.Width, item.Height);
      SetCaption(texts::Tr(item.Caption));
      SetColor(MainFormAppearance.Color);
      Font()->Charset = MainFormAppearance.FontCharset;
      Font()->Color = MainFormAppearance.FontColor;
      Font()->SetHeight(MainFormAppearance.FontHeight);
      Font()->Name = MainFormAppearance.FontName;
      FontChanged();
      continue;
    }
    const TPublishedField& field = FieldNamed(item.Name);
    if (field.Kind != item.Kind) LayoutError("wrong class for", item.Name);
    std::visit(
        [&](auto member) {
          using TComponentClass = std::remove_pointer_t<
              std::remove_reference_t<decltype(this->*member)>>;
          auto* component = new TComponentClass(this);
          this->*member = component;
          SetUp(component, item);
        },
        field.Field);
  }
  for (const TLayoutEvent& binding : MainFormEvents) {
    TComponent* component = this;
    if (std::strcmp(binding.Component, MainFormLayout.front().Name) != 0) {
      std::visit([&](auto member) { component = this->*member; },
                 FieldNamed(binding.Component).Field);
    }
    void (TForm1::*method)(TComponent*) = nullptr;
    for (const TPublishedMethod& published : PublishedMethods) {
      if (std::strcmp(published.Name, binding.Handler) == 0) method = published.Method;
    }
    if (method == nullptr) LayoutError("no handler", binding.Handler);
    *EventSlot(component, binding.Event) = [this, method](TComponent* sender) {
      (this->*method)(sender);
    };
  }
  OnCloseQuery = [this](TComponent*, bool& CanClose) { CloseQuery(CanClose); };
}

void TForm1::PlaceControls() {
  // The picture grows with the window; what lies under it moves down.
  const TLayoutItem& form = MainFormLayout.front();
  const int grownX = FFitView ? Width() - form.Width : 0;
  const int grownY = FFitView ? Height() - form.Height : 0;
  for (const TLayoutItem& item : MainFormLayout) {
    if (item.Kind == TLayoutKind::Form) continue;
    std::visit(
        [&](auto member) {
          auto* control = dynamic_cast<TControl*>(this->*member);
          if (control == nullptr) return;
          if (control == Image1) {
            control->SetBounds(item.Left, item.Top, std::max(item.Width + grownX, 1),
                               std::max(item.Height + grownY, 1));
            // The plot view takes the picture's place.
            if (View1 != nullptr) {
              View1->SetBounds(item.Left, item.Top, std::max(item.Width + grownX, 1),
                               std::max(item.Height + grownY, 1));
            }
          } else {
            control->SetTop(item.Top + grownY);  // a label keeps the size it took
          }
        },
        FieldNamed(item.Name).Field);
  }
}

void TForm1::OnCreate(TComponent*) {
  PlotBitmap = new TBitmap;
  PlotBitmap->SetWidth(kPlotSize);
  PlotBitmap->SetHeight(kPlotSize);
  Image1->Picture()->Assign(PlotBitmap);
  PlotFileName = "";
  RestartPenCycle();
  ApplyDisplaySettings();
}

void TForm1::OnDestroy(TComponent*) {
  delete PlotBitmap;
  PlotBitmap = nullptr;
}

void TForm1::Button1Click(TComponent*) {
  OpenDialog1->Filter =
      texts::Tr(texts::HpglFilter) + "|" + settings_texts::Tr(settings_texts::MoreHpglFilters);
  OpenDialog1->InitialDir = texts::DisplayFolder;
  if (!OpenDialog1->Execute()) return;
  DisplayPlotFile(OpenDialog1->FileName);
}

void TForm1::DisplayPlotFile(const AnsiString& FileName, bool ReportSettingsProblem) {
  // A damaged settings file is told here as a capture tells it: the display
  // then uses the defaults, which may well be the wrong dialect.
  const TLineSettings settings = DisplaySettings();
  if (ReportSettingsProblem && !FDisplayLoad->Problem.empty()) ShowMessage(FDisplayLoad->Problem);
  PlotFileName = FileName;
  ++FPictureChanges;
  Label1->SetCaption(PlotFileName);
  Button1->SetCaption(texts::Tr(texts::DrawingCaption));
  TDialect dialect = TDialect::Plotix;
  // A standard file cut short is shown as far as it was drawn, then told;
  // so is a failed save of the answer to the question below.
  std::exception_ptr cutShort;
  std::unique_ptr<TStandardPlot> plot;
  std::optional<TPlotBytes> plotix;  // the file, for the view
  const std::int32_t penCycleBefore = PenCycle;
  try {
    // The file is read once, for the choice of its dialect and its drawing.
    const TPlotBytes bytes = TPlotBytes::Read(PlotFileName);
    TDialect asked = settings.Dialect;
    const bool looksStandard = bytes.Resolve(TDialect::Auto) == TDialect::Standard;
    if (looksStandard && !DialectEverChosen()) {
      // The one case the original never met: a plainly standard file while
      // the user has never chosen a dialect. Asked once; the answer holds.
      asked = AskDisplayedDialect();
      try {
        if (FListenAsking) {
          // Listening waits for the same answer: it saves it.
          ListenedDialectAnswered(asked);
        } else {
          SaveSetting([asked](TLineSettings& settings) { settings.Dialect = asked; }, false);
        }
      } catch (const Exception&) {
        cutShort = std::current_exception();
      }
      FDialectAnswered = true;
    }
    dialect = bytes.Resolve(asked);
    if (dialect == TDialect::Plotix) {
      DrawInstrumentPlot(bytes, PlotBitmap->Canvas(), PenCycle, looksStandard);
      plotix = bytes;
    } else {
      // Each standard file is fitted on its own: it starts from white, and a
      // file that cannot be read leaves the plot as it was.
      TBitmap fitted;
      fitted.SetWidth(kPlotSize);
      fitted.SetHeight(kPlotSize);
      // Read once: the bitmap and the plot view draw from one recording.
      plot = std::make_unique<TStandardPlot>(bytes, TPlotFrame::Extents);
      try {
        plot->DrawFitted(fitted.Canvas(), kPlotSize, kPlotSize, 0);
      } catch (const EInOutError& error) {
        if (error.ErrorCode != ReadBeyondEndCode) throw;
        cutShort = std::current_exception();
      }
      PlotBitmap->Assign(&fitted);
    }
  } catch (...) {
    // The caption tells of a drawing in progress; none is.
    Button1->SetCaption(texts::Tr(texts::DisplayCaption));
    throw;
  }
  Button1->SetCaption(texts::Tr(texts::DisplayCaption));
  FDisplayedFile = PlotFileName;
  FDisplayedDialect = dialect;
  ShowPlot();
  ViewDisplayed(std::move(plot), std::move(plotix), penCycleBefore, FShowingRunPlot);
  Clipboard()->Assign(PlotBitmap);
  if (cutShort) std::rethrow_exception(cutShort);
}

void TForm1::DropFiles(const std::vector<AnsiString>& Files) {
  for (const AnsiString& file : Files) {
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.rfind('/');
    std::string extension = dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash)
                                ? ""
                                : file.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "hpg" || extension == "hpgl" || extension == "plt") {
      DisplayPlotFile(file);
      return;
    }
  }
  // Not one to display: say so, rather than leave the user wondering.
  constexpr std::size_t kNamesShown = 5;
  AnsiString message = texts::Tr(texts::NoHpglFileDropped);
  for (std::size_t i = 0; i < Files.size() && i < kNamesShown; ++i) message += "\n" + Files[i];
  if (Files.size() > kNamesShown) {
    message += "\n" + settings_texts::Substitute(texts::Tr(texts::MoreFilesDropped),
                                                 {std::to_string(Files.size() - kNamesShown)});
  }
  throw Exception(message);
}

void TForm1::LineSettingsClick(TComponent*) {
  const std::string path = LineSettingsPath();
  const TLineSettingsLoad load = LoadLineSettings(path);
  if (!load.Problem.empty()) ShowMessage(load.Problem);
  // A damaged file's good lines are shown, not the defaults the capture uses.
  TLineSettings settings = load.Read;
  LineOverrides.ApplyTo(settings);
  if (!EditLineSettings(settings)) return;
  // What could not be read is lost by the save: only when the user says so.
  if (load.Unreadable && !ConfirmMessage(settings_texts::Substitute(
                             settings_texts::Tr(settings_texts::ReplaceUnreadable), {path}))) {
    return;
  }
  // The keys the dialog does not show stay as the file has them, and their
  // options go on holding for this run.
  settings.Fit = load.Read.Fit;
  settings.Dialect = load.Read.Dialect;
  settings.AnswerQueries = load.Read.AnswerQueries;
  SaveLineSettings(settings, path, load.Unreadable);
  // What the user chose now holds, over what the command line said.
  for (const TSettingKey& key : SettingKeys()) {
    if (std::string(key.Section) == "Line" || std::string(key.Key) == "ShowAfterCapture") {
      DropOverride(key.Key);
    }
  }
}

void TForm1::ShowTexts() {
  using texts::Tr;
  Button1->SetCaption(Tr(texts::DisplayCaption));
  // A capture shows its own step; it sets the caption again when it ends.
  if (!FCapturing)
    Button2->SetCaption(Tr(FListening ? texts::ListeningCaption : texts::ReceiveCaption));
  Button3->SetCaption(Tr(texts::PrintCaption));
  Button4->SetCaption(Tr(texts::ClearCaption));
  if (FListening) ShowListenState();
  FLineSettingsItem->SetCaption(settings_texts::Tr(settings_texts::MenuItemCaption));
  FListenItem->SetCaption(Tr(texts::ListenItemCaption));
  FDialectItem->SetCaption(display_texts::Tr(display_texts::DialectItemCaption));
  FFitItem->SetCaption(display_texts::Tr(display_texts::FitItemCaption));
  FSavePictureItem->SetCaption(display_texts::Tr(display_texts::SaveItemCaption));
  FLanguageItem->SetCaption(Tr(texts::LanguageItemCaption));
}

void TForm1::LanguageClick(TComponent*) {
  TLanguageChoice language = DialogLineSettings().Language;
  if (!EditLanguage(language)) return;
  // The window changes even when the file cannot take the choice.
  UseLanguage(language);
  ShowTexts();
  DropOverride("Language");
  SaveSetting([language](TLineSettings& settings) { settings.Language = language; }, false);
}

void TForm1::Button3Click(TComponent*) {
  if (!PrintDialog1->Execute()) return;
  RestartPenCycle();
  std::size_t pagesInFile = 1;
  PrintPlotFile(PlotFileName, DisplaySettings().Dialect, TPlotFrame::Extents, PenCycle,
                TPrintFailure::Abort, &pagesInFile);
  if (pagesInFile > kMaxPlotPages) {
    ShowMessage(settings_texts::Substitute(
        display_texts::Tr(display_texts::PagesLeftOut), {std::to_string(pagesInFile), std::to_string(kMaxPlotPages)}));
  }
}

void TForm1::Button4Click(TComponent*) {
  PlotBitmap->Canvas()->FillRect(TRect{0, 0, kPlotSize, kPlotSize});
  ++FPictureChanges;
  Image1->Canvas()->Draw(0, 0, PlotBitmap);
  RestartPenCycle();
  // The plot view gives way to the white picture.
  FViewPlot.reset();
  FViewPlotix.reset();
  RemoveOverlay();
  ShowViewOrImage();
}

void TForm1::CloseQuery(bool& CanClose) {
  // Closing ends listening: the plot in progress is stored, the port freed.
  if (FListening) {
    try {
      StopListening();
    } catch (...) {
      Application->HandleException(this);
    }
  }
  if (!FCapturing) {
    SaveWindowSize();
    return;
  }
  FCloseDeferred = true;
  CanClose = false;
}
