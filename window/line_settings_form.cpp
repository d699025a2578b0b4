/*
 * Builds the settings dialog row by row and carries values between TLineSettings and its controls.
 * EditLineSettings calls Load, which fills the controls and keeps a copy in FShown, then runs the
 * form modally. The OK handler tries Read and accepts the dialog only when every typed field
 * parses; EditLineSettings then calls Read again to fetch the values. Load has to come before
 * Read, which starts from FShown and compares the port with FShownPort.
 */
#include "window/line_settings_form.h"

#include <string>

#include "comm/comm_ports.h"
#include "platform/vcl/dialogs.h"
#include "window/dialog_frame.h"
#include "settings/settings_texts.h"

TLineSettingsForm* LineSettingsForm = nullptr;

namespace {

// Labels on the left, the controls beside them, a row each; the buttons
// at the bottom right, as in the window's other dialogs.
constexpr int LabelLeft = 12;
constexpr int ControlLeft = 216;
constexpr int ControlWidth = 260;
constexpr int FirstRowTop = 12;
constexpr int RowStep = 30;
// Must match the number of place calls in the constructor, or the buttons overlap the last rows or
// leave a gap: 12 rows give ButtonTop = 12 + 12 * 30 + 10 = 382.
constexpr int Rows = 12;
constexpr int DialogWidth = ControlLeft + ControlWidth + 12;
constexpr int ButtonTop = FirstRowTop + Rows * RowStep + 10;
constexpr int DialogHeight = ButtonTop + dialog_frame::ButtonHeight + dialog_frame::Margin;

// Taken as they stand, without translation: the text of CharSizeBox goes to ParseCharSize as "7"
// or "8".
std::vector<AnsiString> Names(std::initializer_list<const char*> names) {
  return std::vector<AnsiString>(names.begin(), names.end());
}

// Choices in the user's language.
template <std::size_t N>
std::vector<AnsiString> Names(const char* const (&names)[N]) {
  std::vector<AnsiString> shown;
  for (const char* name : names) shown.push_back(settings_texts::Tr(name));
  return shown;
}

}  // namespace

TLineSettingsForm::TLineSettingsForm(TComponent* Owner) : TForm(Owner) {
  dialog_frame::Begin(*this, settings_texts::Tr(settings_texts::DialogCaption), DialogWidth,
                      DialogHeight);

  int row = 0;
  // The row sets both position and tab order, so the order of the calls is the order on screen:
  // row 2 puts its control at 12 + 2 * 30 = 72 and its label 4 lower.
  const auto place = [&](const char* label, TControl* control) {
    auto* caption = new TLabel(this);
    caption->SetCaption(settings_texts::Tr(label));
    caption->SetBounds(LabelLeft, FirstRowTop + row * RowStep + 4, ControlLeft - LabelLeft - 8, 17);
    control->SetBounds(ControlLeft, FirstRowTop + row * RowStep, ControlWidth, 23);
    control->SetTabOrder(row);
    ++row;
  };
  const auto list = [&](const char* label, const std::vector<AnsiString>& items, TComboBoxStyle style) {
    auto* box = new TComboBox(this);
    box->SetStyle(style);
    box->SetItems(items);
    place(label, box);
    return box;
  };

  // These four names are offered even when no port is found, and csDropDown lets the user type
  // another.
  std::vector<AnsiString> ports = {"COM1", "COM2", "COM3", "COM4"};
  for (const std::string& port : comm_ports::ListPorts()) ports.push_back(port);
  PortBox = list(settings_texts::PortLabel, ports, csDropDown);
  std::vector<AnsiString> rates;
  for (int rate : UsualBitRates) rates.push_back(std::to_string(rate));
  BitRateBox = list(settings_texts::BitRateLabel, rates, csDropDown);
  CharSizeBox = list(settings_texts::CharSizeLabel, Names({"7", "8"}), csDropDownList);
  ParityBox = list(settings_texts::ParityLabel, Names(settings_texts::ParityChoices), csDropDownList);
  StopBitsBox = list(settings_texts::StopBitsLabel, Names(settings_texts::StopBitsChoices), csDropDownList);
  FlowCtrlBox = list(settings_texts::FlowCtrlLabel, Names(settings_texts::FlowCtrlChoices), csDropDownList);
  FirstByteWaitEdit = new TEdit(this);
  place(settings_texts::FirstByteWaitLabel, FirstByteWaitEdit);
  SilenceEdit = new TEdit(this);
  place(settings_texts::SilenceLabel, SilenceEdit);
  ShowAfterCaptureBox = new TCheckBox(this);
  place(settings_texts::ShowAfterCaptureLabel, ShowAfterCaptureBox);
  AdapterBox =
      list(settings_texts::AdapterLabel, Names(settings_texts::AdapterChoices), csDropDownList);
  GpibAddressEdit = new TEdit(this);
  place(settings_texts::GpibAddressLabel, GpibAddressEdit);
  ListenOnlyBox = new TCheckBox(this);
  place(settings_texts::ListenOnlyLabel, ListenOnlyBox);

  const dialog_frame::TButtons buttons =
      dialog_frame::AddButtons(*this, DialogWidth, ButtonTop, row);
  OkButton = buttons.Ok;
  OkButton->OnClick = [this](TComponent* sender) { OkButtonClick(sender); };
  CancelButton = buttons.Cancel;
}

void TLineSettingsForm::Load(const TLineSettings& Settings) {
  PortBox->SetText(Settings.Port);
  FShownPort = PortBox->Text();
  BitRateBox->SetText(std::to_string(Settings.BitRate));
  // Any size other than 7 shows as 8.
  CharSizeBox->SetItemIndex(Settings.CharSize == 7 ? 0 : 1);
  // The enum value serves as the list index, here and for the other enum lists, so each list must
  // keep its enum's order; Read casts back the same way.
  ParityBox->SetItemIndex(Settings.Parity);
  StopBitsBox->SetItemIndex(Settings.StopBits);
  FlowCtrlBox->SetItemIndex(Settings.FlowCtrl);
  FirstByteWaitEdit->SetText(std::to_string(Settings.FirstByteWaitMs));
  SilenceEdit->SetText(std::to_string(Settings.SilenceMs));
  ShowAfterCaptureBox->SetChecked(Settings.ShowAfterCapture);
  AdapterBox->SetItemIndex(Settings.Adapter);
  GpibAddressEdit->SetText(std::to_string(Settings.GpibAddress));
  ListenOnlyBox->SetChecked(Settings.ListenOnly);
  FShown = Settings;
}

bool TLineSettingsForm::Read(TLineSettings& Settings, AnsiString& Error) const {
  // Work goes on in a copy: Settings is assigned only at the end, so a field that fails to parse
  // leaves the caller's values untouched.
  TLineSettings read = FShown;
  const AnsiString port = PortBox->Text() == FShownPort ? FShown.Port : PortBox->Text();
  // The chain stops at the first failure, so Error tells of the topmost wrong field. The GPIB
  // address is checked whatever adapter is chosen.
  if (!ParsePort(port, read.Port, Error) ||
      !ParseBitRate(BitRateBox->Text(), read.BitRate, Error) ||
      !ParseCharSize(CharSizeBox->Text(), read.CharSize, Error) ||
      !ParseWaitMs(FirstByteWaitEdit->Text(), read.FirstByteWaitMs, Error) ||
      !ParseWaitMs(SilenceEdit->Text(), read.SilenceMs, Error) ||
      !ParseGpibAddress(GpibAddressEdit->Text(), read.GpibAddress, Error)) {
    return false;
  }
  // The lists offer only valid entries; one is always chosen after Load.
  read.Parity = static_cast<TCommParityBits>(std::max(ParityBox->ItemIndex(), 0));
  // ItemIndex is -1 when nothing is chosen; max turns that into the first entry.
  read.StopBits = static_cast<TCommStopBits>(std::max(StopBitsBox->ItemIndex(), 0));
  read.FlowCtrl = static_cast<TCommFlowCtrls>(std::max(FlowCtrlBox->ItemIndex(), 0));
  read.ShowAfterCapture = ShowAfterCaptureBox->Checked();
  read.Adapter = static_cast<TGpibAdapter>(std::max(AdapterBox->ItemIndex(), 0));
  read.ListenOnly = ListenOnlyBox->Checked();
  Settings = read;
  return true;
}

void TLineSettingsForm::OkButtonClick(TComponent*) {
  TLineSettings settings;
  AnsiString error;
  if (!Read(settings, error)) {
    ShowMessage(error);
    return;
  }
  SetModalResult(mrOk);
}

bool EditLineSettings(TLineSettings& Settings) {
  TLineSettingsForm form(nullptr);
  form.Load(Settings);
  LineSettingsForm = &form;
  const int result = form.ShowModal();
  LineSettingsForm = nullptr;
  if (result != mrOk) return false;
  AnsiString ignored;
  // The form is a local that outlives ShowModal, so its controls can still be read. OkButtonClick
  // has already passed the same values through Read, hence the ignored error text.
  return form.Read(Settings, ignored);
}
