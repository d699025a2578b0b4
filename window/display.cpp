// The window's display additions: the dialect of the files, the whole
// picture scaled into a window that may grow, and saving the picture of the
// file last displayed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/file_replace.h"
#include "platform/vcl/runtime.h"
#include "plot/plot_export.h"
#include "settings/settings_texts.h"
#include "window/dialect_form.h"
#include "window/display_texts.h"
#include "window/main_form.h"
#include "window/main_form_layout.h"

namespace {

using settings_texts::Substitute;

// The extensions of the save dialog's filter entries, in their order.
constexpr const char* SaveExtensions[] = {"png", "svg", "pdf"};

// The part of a name after its last folder separator (either kind: a
// capture's name is a DOS path).
std::string BaseName(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Where the extension of the name's last part begins (its dot); npos when it has none.
std::size_t ExtensionAt(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string::npos;
  }
  return dot;
}

bool FormatOfName(const std::string& name, TPictureFormat& format) {
  const std::size_t dot = ExtensionAt(name);
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png")
    format = TPictureFormat::Png;
  else if (extension == "svg")
    format = TPictureFormat::Svg;
  else if (extension == "pdf")
    format = TPictureFormat::Pdf;
  else
    return false;
  return true;
}

// A message lists at most this many names and counts the rest: a plot of a
// thousand pages must not give a box taller than the screen.
constexpr std::size_t kNamesListed = 10;

// The names from `first` on, one a line after a line break, at most
// kNamesListed of them and then how many more.
AnsiString NameLines(const std::vector<AnsiString>& names, std::size_t first = 0) {
  AnsiString lines;
  for (std::size_t i = first; i < names.size() && i < first + kNamesListed; ++i) {
    lines += "\n" + names[i];
  }
  if (names.size() > first + kNamesListed) {
    lines += "\n" + Substitute(display_texts::Tr(display_texts::MoreNames),
                               {std::to_string(names.size() - first - kNamesListed)});
  }
  return lines;
}

// The scale of a page drawn smaller than real size, as 1:N.
std::string ScaleDenominator(double scale) {
  const double denominator = 1 / scale;
  char text[32];
  std::snprintf(text, sizeof text, denominator < 100 ? "%.3g" : "%.0f", denominator);
  return text;
}

void WritePictureFile(const std::string& name, const std::string& bytes) {
  try {
    ReplaceFileContents(name, bytes);
  } catch (const EInOutError& error) {
    throw Exception(
        Substitute(display_texts::Tr(display_texts::CannotSavePicture), {name, error.Message}));
  }
}

}  // namespace

TLineSettings TForm1::DisplaySettings() {
  const std::string path = LineSettingsPath();
  // The stamp is taken before the read: a change during it is read next time.
  const TFileStamp stamp = FileStampOf(path);
  if (!FDisplayLoad || path != FDisplayLoadPath || !(stamp == FDisplayLoadStamp)) {
    FDisplayLoad = LoadLineSettings(path);
    FDisplayLoadPath = path;
    FDisplayLoadStamp = stamp;
  }
  TLineSettings settings = FDisplayLoad->Settings;
  LineOverrides.ApplyTo(settings);
  return settings;
}

bool TForm1::DialectEverChosen() const {
  if (FDialectAnswered || (FDisplayLoad && FDisplayLoad->DialectChosen)) return true;
  return std::any_of(LineOverrides.Values.begin(), LineOverrides.Values.end(),
                     [](const auto& value) { return std::string(value.first->Key) == "Dialect"; });
}

void TForm1::ApplyDisplaySettings() {
  SetFitView(DisplaySettings().Fit);
  if (FFitView) RestoreWindowSize();
}

void TForm1::SetFitView(bool Fit) {
  const bool was = FFitView;
  FFitView = Fit;
  FFitItem->SetChecked(Fit);
  if (was && !Fit) {
    // Back to the original window: its size, its controls' places.
    const TLayoutItem& form = MainFormLayout.front();
    SetBounds(Left(), Top(), form.Width, form.Height);
  }
  SetViewMenu(Fit);
  PlaceControls();
  ShowPlot();
  ShowViewOrImage();
}

void TForm1::ShowPlot() {
  // The instrument's dialect shows the top-left of the plot, as the
  // original did; a standard plot and the whole view show all of it.
  const bool whole = FFitView || FDisplayedDialect == TDialect::Standard;
  Image1->SetStretch(whole);
  Image1->SetProportional(whole);
  Image1->SetCenter(whole);
  Image1->Canvas()->Draw(0, 0, PlotBitmap);
}

void TForm1::FormResize(TComponent*) {
  if (FFitView) PlaceControls();
}

void TForm1::DropOverride(const char* Key) {
  auto& values = LineOverrides.Values;
  values.erase(
      std::remove_if(values.begin(), values.end(),
                     [Key](const auto& value) { return value.first->Key == std::string(Key); }),
      values.end());
}

bool TForm1::SaveSetting(const std::function<void(TLineSettings&)>& Change, bool ReportProblem) {
  const std::string path = LineSettingsPath();
  const TLineSettingsLoad load = LoadLineSettings(path);
  if (ReportProblem && !load.Problem.empty()) ShowMessage(load.Problem);
  // What could not be read is lost by the save: only when the user says so.
  if (load.Unreadable &&
      !ConfirmMessage(Substitute(settings_texts::Tr(settings_texts::ReplaceUnreadable), {path}))) {
    return false;
  }
  TLineSettings settings = load.Read;
  Change(settings);
  SaveLineSettings(settings, path, load.Unreadable);
  return true;
}

void TForm1::DialectClick(TComponent*) {
  TDialect dialect = DialogLineSettings().Dialect;
  if (!EditDialect(dialect)) return;
  if (!SaveSetting([dialect](TLineSettings& settings) { settings.Dialect = dialect; }, false))
    return;
  DropOverride("Dialect");
}

void TForm1::FitClick(TComponent*) {
  const bool fit = !FFitView;
  SetFitView(fit);
  DropOverride("Fit");
  SaveSetting([fit](TLineSettings& settings) { settings.Fit = fit; }, true);
}

void TForm1::SavePictureClick(TComponent*) {
  if (FDisplayedFile.empty()) {
    ShowMessage(display_texts::Tr(display_texts::NothingToSave));
    return;
  }
  TSaveDialog* dialog = FSaveDialog.get();
  dialog->Filter = display_texts::Tr(display_texts::SaveFilter);
  dialog->DefaultExt = display_texts::SaveDefaultExtension;
  // No question from the dialog: SavePicture asks once for every file the
  // plot's pages would replace, which only the drawing tells.
  dialog->Options &= ~ofOverwritePrompt;
  const std::size_t nameAt = FDisplayedFile.find_last_of("\\/");
  dialog->InitialDir = nameAt == std::string::npos ? "" : FDisplayedFile.substr(0, nameAt + 1);
  const std::string base = BaseName(FDisplayedFile);
  const int index = std::clamp(dialog->FilterIndex, 1, 3) - 1;
  dialog->FileName =
      base.substr(0, std::min(ExtensionAt(base), base.size())) + "." + SaveExtensions[index];
  if (!dialog->Execute()) return;
  AnsiString notes;
  const std::vector<AnsiString> written = SavePicture(dialog->FileName, &notes);
  AnsiString message;
  if (written.size() > 1) {
    message = Substitute(display_texts::Tr(display_texts::LaterPagesSaved), {std::to_string(written.size())}) +
              NameLines(written, 1);
  }
  if (!notes.empty()) message += (message.empty() ? "" : "\n\n") + notes;
  if (!message.empty()) ShowMessage(message);
}

std::vector<AnsiString> TForm1::SavePicture(const AnsiString& FileName, AnsiString* Notes) {
  if (FDisplayedFile.empty()) throw Exception(display_texts::Tr(display_texts::NothingToSave));
  TPictureFormat format;
  if (!FormatOfName(FileName, format)) {
    throw Exception(Substitute(display_texts::Tr(display_texts::UnknownPictureFormat), {FileName}));
  }
  std::int32_t penCycle = 0;  // as plotix-render draws each file
  TPictureOptions options;  // the drawing's extents, the default size
  options.Dialect = FDisplayedDialect;
  const TPlotPicture picture = MakePicture(FDisplayedFile, format, options, penCycle);
  if (picture.Failure != TPlotPicture::None || picture.Files.empty()) {
    AnsiString message =
        Substitute(display_texts::Tr(display_texts::CannotMakePicture), {FDisplayedFile});
    if (!picture.DrawError.empty()) message += "\n" + picture.DrawError;
    throw Exception(message);
  }
  std::vector<AnsiString> names;
  const std::size_t dot = ExtensionAt(FileName);
  const std::string stem = FileName.substr(0, dot), extension = FileName.substr(dot);
  for (std::size_t page = 0; page < picture.Files.size(); ++page) {
    names.push_back(page == 0 ? FileName : stem + "-" + std::to_string(page + 1) + extension);
  }
  // The later pages keep the names plotix-render gives them beside OUTPUT,
  // so a plot saved again replaces its own earlier pages: what would be
  // replaced is asked once, for all the names together.
  std::vector<AnsiString> existing;
  for (const AnsiString& name : names) {
    if (FileExists(name)) existing.push_back(name);
  }
  if (!existing.empty() &&
      !ConfirmMessage(display_texts::Tr(display_texts::ReplaceExistingFiles) + NameLines(existing))) {
    return {};
  }
  std::vector<AnsiString> written;
  for (std::size_t page = 0; page < names.size(); ++page) {
    WritePictureFile(names[page], picture.Files[page]);
    written.push_back(names[page]);
  }
  if (Notes != nullptr) {
    Notes->clear();
    if (picture.PagesInFile > kMaxPlotPages) {
      *Notes += Substitute(display_texts::Tr(display_texts::PagesLeftOut),
                           {std::to_string(picture.PagesInFile), std::to_string(kMaxPlotPages)});
    }
    if (!picture.ScaledPages.empty()) {
      std::vector<AnsiString> pages;
      for (const TPlotPicture::TScaledPage& page : picture.ScaledPages) {
        pages.push_back(Substitute(display_texts::Tr(display_texts::PageScale),
                                   {std::to_string(page.Page + 1), ScaleDenominator(page.Scale)}));
      }
      *Notes += (Notes->empty() ? "" : "\n") + display_texts::Tr(display_texts::PagesScaledDown) +
                NameLines(pages);
    }
  }
  // What was drawn before the error is saved; the error is told.
  if (!picture.DrawError.empty()) throw Exception(picture.DrawError);
  return written;
}
