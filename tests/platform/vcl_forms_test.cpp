// Forms and controls on the offscreen platform: images and pictures, labels
// that size themselves, buttons whose handlers fail, the window's own canvas,
// the outer size of a form, and the application's loop.
#include <gtest/gtest.h>

#include <signal.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/vcl/control_impl.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_answers.h"
#include "platform/vcl/qt_bridge.h"
#include "platform/vcl/runtime.h"
#include "platform/vcl/stdctrls.h"

namespace {

const AnsiString kGothic = "ＭＳ Ｐゴシック";

// Pending events are handled first, so that changes waiting for a repaint are in the picture. The
// grab draws the widget with its children, without the window's frame, so (0, 0) is the widget's
// own corner. The fixed format gives plain colours to compare.
QImage Grab(TControl* control) {
  Application->ProcessMessages();
  return WidgetOf(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Turns the pixel into the form of constants such as clRed, so that the two compare directly. The
// point must lie within the image.
TColor At(const QImage& image, int x, int y) { return vcl_qt::FromQRgb(image.pixel(x, y)); }

// QRect's right() and bottom() are the last column and row inside, hence the <= in both loops:
// QRect(0, 0, 30, 20) visits x 0 to 29 and y 0 to 19. Only exact matches count, so the blended
// edge pixels of smoothed text do not.
int CountOf(const QImage& image, const QRect& area, TColor colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += At(image, x, y) == colour;
  return n;
}

// Gives each test a new form that is not yet shown; a test that needs it on the screen calls Show
// itself. A test may delete the form early if it then sets FForm to null.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FForm = new TForm(Application);
    FForm->SetBounds(217, 57, 390, 474);
    FForm->Font()->SetHeight(-12);
    FForm->Font()->Name = kGothic;
    // Called after the font's properties are set, here and wherever a test changes a font, before
    // the result is measured.
    FForm->FontChanged();
  }
  void TearDown() override {
    // Deleting null does nothing, which is what the tests that destroy the form themselves rely
    // on.
    delete FForm;
    // The application outlives the test, while a handler set by the test refers to its local
    // variables; left in place, it would use them after they are gone.
    Application->OnException = nullptr;
    modal_answers::Reset();
  }
  TForm* FForm = nullptr;
};

// --- The form itself ------------------------------------------------------------

TEST_F(FormTest, PlaceAndOuterSizeIncludeTheFrame) {
  EXPECT_EQ(FForm->Left(), 217);
  EXPECT_EQ(FForm->Top(), 57);
  EXPECT_EQ(FForm->Width(), 390);
  EXPECT_EQ(FForm->Height(), 474);
  // Room for the controls: up to x 377 and y 441 in the main window.
  EXPECT_GE(FForm->ClientWidth(), 377);
  EXPECT_GE(FForm->ClientHeight(), 441);
  // Strictly smaller on both sides: the frame has to take some of the outer size.
  EXPECT_LT(FForm->ClientWidth(), 390);
  EXPECT_LT(FForm->ClientHeight(), 474);
  FForm->Show();
  Application->ProcessMessages();
  // Asked again because the window now really exists on the platform, and showing it must not
  // change the size that was set.
  EXPECT_EQ(FForm->Width(), 390);
  EXPECT_EQ(FForm->Height(), 474);
}

TEST_F(FormTest, CaptionAndColourReachTheWindow) {
  FForm->SetCaption("PLOTIX Disp");
  EXPECT_EQ(WidgetOf(FForm)->windowTitle(), QStringLiteral("PLOTIX Disp"));
  FForm->Show();
  EXPECT_EQ(At(Grab(FForm), 5, 5), 0xF0F0F0);  // clBtnFace
  // Changed while the form is visible, so the new colour must also cause a repaint. Grey has three
  // equal parts and would pass with red and blue exchanged; teal would not.
  FForm->SetColor(clTeal);
  EXPECT_EQ(At(Grab(FForm), 5, 5), clTeal);
}

TEST_F(FormTest, OwnedControlsGoWithTheForm) {
  auto* button = new TButton(FForm);
  auto* image = new TImage(FForm);
  EXPECT_EQ(button->Parent(), FForm);
  EXPECT_EQ(FForm->Controls().size(), 2u);
  // A QPointer becomes null when its widget is destroyed, so it can be asked after the form is
  // gone, when button and image no longer point to anything usable.
  QPointer<QWidget> buttonWidget = WidgetOf(button), imageWidget = WidgetOf(image);
  delete FForm;
  FForm = nullptr;
  EXPECT_TRUE(buttonWidget.isNull());
  EXPECT_TRUE(imageWidget.isNull());
}

TEST_F(FormTest, CreateAndDestroyHandlersRunOnce) {
  std::vector<std::string> events;
  FForm->OnCreate = [&](TComponent* sender) { events.push_back(sender == FForm ? "create" : "?"); };
  FForm->OnDestroy = [&](TComponent*) { events.push_back("destroy"); };
  FForm->DoCreate();
  // The second call must add nothing: the expected list has a single "create".
  FForm->DoCreate();
  delete FForm;
  FForm = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"create", "destroy"}));
}

TEST_F(FormTest, TabOrderDecidesTheFocusChainAndHiddenControlsStayHidden) {
  // Created in one order, tabbed through in another, as a form's layout says.
  const int orders[] = {2, 0, 3, 1};
  // Button i gets orders[i]: button 0 is third, button 1 first, button 2 fourth and button 3
  // second. The chain to expect is therefore 1, 3, 0, 2.
  std::vector<TButton*> buttons;
  for (int order : orders) {
    buttons.push_back(new TButton(FForm));
    buttons.back()->SetTabOrder(order);
  }
  QWidget* widget = WidgetOf(buttons[1]);  // order 0
  std::vector<QWidget*> chain;
  // Qt's focus chain is a ring without an end, so the walk starts at the button with order 0 and
  // takes exactly four steps.
  for (int i = 0; i < 4; ++i) {
    chain.push_back(widget);
    widget = widget->nextInFocusChain();
  }
  EXPECT_EQ(chain, (std::vector<QWidget*>{WidgetOf(buttons[1]), WidgetOf(buttons[3]),
                                          WidgetOf(buttons[0]), WidgetOf(buttons[2])}));

  // Hidden before the form is shown, since Qt shows a window's children with it unless they were
  // hidden explicitly.
  buttons[0]->SetVisible(false);
  FForm->Show();
  Application->ProcessMessages();
  EXPECT_FALSE(WidgetOf(buttons[0])->isVisible());
  EXPECT_TRUE(WidgetOf(buttons[1])->isVisible());
  // A control without a parent never shows as a window of its own.
  buttons[0]->SetParent(nullptr);
  buttons[0]->SetVisible(true);
  EXPECT_FALSE(WidgetOf(buttons[0])->isVisible());
  // Qt hides a widget whose parent changes. The button must come back without another SetVisible,
  // from the wish to be visible that it was given while it had no parent.
  buttons[0]->SetParent(FForm);
  EXPECT_TRUE(WidgetOf(buttons[0])->isVisible());
}

// --- Images and pictures -------------------------------------------------------

TEST_F(FormTest, PictureAssignKeepsACopyOfItsOwn) {
  auto* image = new TImage(FForm);
  TBitmap bitmap;
  bitmap.SetWidth(50);
  bitmap.SetHeight(40);
  image->Picture()->Assign(&bitmap);
  // Drawn after the assignment on purpose: if the picture shared the bitmap, the red would turn up
  // at (10, 10) in the copy, which must still have the white of a new bitmap.
  bitmap.Canvas()->Brush()->Color = clRed;
  bitmap.Canvas()->FillRect({0, 0, 50, 40});
  ASSERT_EQ(image->Picture()->Width(), 50);
  ASSERT_EQ(image->Picture()->Height(), 40);
  auto* copy = dynamic_cast<TBitmap*>(image->Picture()->Graphic());
  // The cast gives null for any other kind of graphic, so the test ends here before the pointer is
  // used.
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &bitmap);
  EXPECT_EQ(copy->Pixel(10, 10), clWhite);
}

TEST_F(FormTest, ImageShowsItsBitmapAtNaturalSizeClippedToTheControl) {
  auto* image = new TImage(FForm);
  image->SetBounds(8, 8, 30, 20);
  TBitmap bitmap;
  bitmap.SetWidth(100);
  bitmap.SetHeight(100);
  bitmap.Canvas()->Brush()->Color = clRed;
  // Right and bottom are exclusive: this fills 0 to 9 both ways, so (9, 9) is red below and (10,
  // 10) still white.
  bitmap.Canvas()->FillRect({0, 0, 10, 10});
  bitmap.Canvas()->Brush()->Color = clBlue;
  // Begins 5 pixels before the control's right and lower edges. Of the blue only x 25 to 29 and y
  // 15 to 19 can show, which are the 25 pixels counted at the end; scaling or an offset would
  // change that number.
  bitmap.Canvas()->FillRect({25, 15, 100, 100});
  image->Picture()->Assign(&bitmap);
  FForm->Show();
  const QImage shown = Grab(image);
  ASSERT_EQ(shown.size(), QSize(30, 20));
  EXPECT_EQ(At(shown, 0, 0), clRed);
  EXPECT_EQ(At(shown, 9, 9), clRed);
  EXPECT_EQ(At(shown, 10, 10), clWhite);  // not stretched
  EXPECT_EQ(At(shown, 29, 19), clBlue);   // the bitmap goes on beyond the control
  EXPECT_EQ(At(shown, 24, 14), clWhite);
  EXPECT_EQ(CountOf(shown, QRect(0, 0, 30, 20), clBlue), 5 * 5);
}

// Stretched, the whole picture is scaled to the control; proportional keeps
// its aspect, centred puts it in the middle. Drawing on it shows at once.
struct StretchCase {
  const char* name;
  bool proportional, center;
  QRect picture;  // where the 100 x 50 bitmap shows in the 60 x 60 control
};

// FormTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ImageStretch : public FormTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(ImageStretch, ShowsTheWholePictureScaled) {
  const StretchCase& c = GetParam();
  auto* image = new TImage(FForm);
  image->SetBounds(8, 8, 60, 60);
  TBitmap bitmap;
  bitmap.SetWidth(100);
  bitmap.SetHeight(50);
  bitmap.Canvas()->Brush()->Color = clBlue;
  bitmap.Canvas()->FillRect({0, 0, 100, 50});
  image->Picture()->Assign(&bitmap);
  image->SetStretch(true);
  image->SetProportional(c.proportional);
  image->SetCenter(c.center);
  FForm->Show();
  QImage shown = Grab(image);
  EXPECT_EQ(CountOf(shown, c.picture, clBlue), c.picture.width() * c.picture.height());
  // The line above finds the expected area completely blue. The same count over the whole control
  // then proves that no blue lies outside it.
  EXPECT_EQ(CountOf(shown, QRect(0, 0, 60, 60), clBlue), c.picture.width() * c.picture.height());
  // A red corner drawn later shows scaled in the picture's far corner.
  image->Canvas()->Brush()->Color = clRed;
  // The coordinates are the bitmap's, not the control's. At a scale of 0.6 the corner from (90,
  // 40) to (99, 49) shows at x 54 to 59 and y 24 to 29 of the picture, so its last pixel is red.
  image->Canvas()->FillRect({90, 40, 100, 50});
  shown = Grab(image);
  EXPECT_EQ(At(shown, c.picture.right(), c.picture.bottom()), clRed);
  EXPECT_EQ(At(shown, c.picture.left(), c.picture.top()), clBlue);
}

// Keeping the aspect takes the smaller of 60 / 100 and 60 / 50, which is 0.6, and gives 60 x 30.
// Centring halves the 30 rows left over, so the picture starts at y 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageStretch,
    ::testing::Values(StretchCase{"Stretched", false, false, QRect(0, 0, 60, 60)},
                      StretchCase{"Proportional", true, false, QRect(0, 0, 60, 30)},
                      StretchCase{"ProportionalCentred", true, true, QRect(0, 15, 60, 30)}),
    [](const auto& info) { return std::string(info.param.name); });

// Resizing a form tells its handler, which finds the new client size.
TEST_F(FormTest, ResizingRaisesOnResizeWithTheNewClientSize) {
  std::vector<QSize> sizes;
  FForm->OnResize = [&](TComponent* sender) {
    EXPECT_EQ(sender, FForm);
    sizes.emplace_back(FForm->ClientWidth(), FForm->ClientHeight());
  };
  FForm->Show();
  Application->ProcessMessages();
  // Showing the form may raise the event too; only what the resize below causes is to be judged.
  sizes.clear();
  const QSize before(FForm->ClientWidth(), FForm->ClientHeight());
  // These are outer sizes. The frame stays as it is, so the client area must grow by the same 50
  // and 20.
  FForm->SetBounds(FForm->Left(), FForm->Top(), FForm->Width() + 50, FForm->Height() + 20);
  Application->ProcessMessages();
  // Reading the last element of an empty vector is undefined, so a handler that never ran has to
  // end the test here.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), before + QSize(50, 20));
}

TEST_F(FormTest, DrawingOnTheImageCanvasChangesThePictureAndTheScreen) {
  auto* image = new TImage(FForm);
  image->SetBounds(0, 0, 20, 20);
  TBitmap white;
  white.SetWidth(20);
  white.SetHeight(20);
  image->Picture()->Assign(&white);
  FForm->Show();
  EXPECT_EQ(CountOf(Grab(image), QRect(0, 0, 20, 20), clGreen), 0);
  TBitmap green;
  green.SetWidth(5);
  green.SetHeight(5);
  green.Canvas()->Brush()->Color = clGreen;
  green.Canvas()->FillRect({0, 0, 5, 5});
  // Goes through the image's canvas, since the picture holds a copy of its own and drawing on
  // white would not reach it. The result is then checked twice, in the picture's bitmap and on the
  // screen, where 5 x 5 unscaled pixels make 25.
  image->Canvas()->Draw(0, 0, &green);
  EXPECT_EQ(dynamic_cast<TBitmap*>(image->Picture()->Graphic())->Pixel(4, 4), clGreen);
  EXPECT_EQ(CountOf(Grab(image), QRect(0, 0, 20, 20), clGreen), 25);
}

TEST_F(FormTest, AnEmptyImageCanvasGetsABitmapOfTheControlsSize) {
  auto* image = new TImage(FForm);
  image->SetBounds(0, 0, 33, 22);
  // Paints nothing and no picture was assigned: using the canvas is enough to create the bitmap.
  image->Canvas()->MoveTo(0, 0);
  EXPECT_EQ(image->Picture()->Width(), 33);
  EXPECT_EQ(image->Picture()->Height(), 22);
}

// --- Labels ---------------------------------------------------------------------

TEST_F(FormTest, LabelSizesItselfToItsCaptionInTheFormsFont) {
  auto* label = new TLabel(FForm);
  label->SetBounds(16, 392, 104, 12);
  // Measures with the form's font, which the label takes over. Font() returns a pointer, and [0]
  // is the object it points to.
  const QFontMetrics metrics(vcl_qt::ToQFont(FForm->Font()[0], 96, true));
  // The empty caption must give width 0 but still the height of a line, and the 26 blanks must
  // count with their full width although nothing is visible.
  const AnsiString captions[] = {
      "", "abc", AnsiString(26, ' '), "/tmp/plotix/2403051407.HPG",
      "データ表示", "café 😀",
  };
  for (const AnsiString& caption : captions) {
    label->SetCaption(caption);
    EXPECT_EQ(label->Width(), metrics.horizontalAdvance(vcl_qt::ToQString(caption))) << caption;
    EXPECT_EQ(label->Height(), metrics.height()) << caption;  // one line of the font
    // The label grows to the right and downwards only; its corner stays where SetBounds put it.
    EXPECT_EQ(label->Left(), 16);
    EXPECT_EQ(label->Top(), 392);
  }
  label->SetCaption("abc");
  const int abcWidth = label->Width();
  // From here on the width belongs to the caller, and the longer caption must leave it as it was
  // for "abc".
  label->SetAutoSize(false);
  label->SetCaption("a much longer caption than before");
  EXPECT_EQ(label->Width(), abcWidth);
}

TEST_F(FormTest, ControlsTakeTheFormsFontUntilTheyHaveTheirOwn) {
  auto* label = new TLabel(FForm);
  label->SetCaption("MMMM");
  const int inFormFont = label->Width();
  FForm->Font()->Size = 18;
  FForm->FontChanged();
  EXPECT_GT(label->Width(), inFormFont);
  // Cuts the label off from the form's font, which is now 18 points, before it gets a size of its
  // own.
  label->ParentFont = false;
  // At 96 pixels per inch 9 points are 9 * 96 / 72 = 12 pixels, the fixture's height of -12. The
  // label must therefore return to its first width.
  label->Font()->Size = 9;
  label->FontChanged();
  EXPECT_EQ(label->Width(), inFormFont);
}

// --- Buttons and exceptions -----------------------------------------------------

TEST_F(FormTest, AnExceptionFromAClickGoesToTheApplicationAndTheButtonWorksOn) {
  auto* button = new TButton(FForm);
  button->SetCaption("印刷");
  EXPECT_EQ(static_cast<QPushButton*>(WidgetOf(button))->text(), QStringLiteral("印刷"));
  std::vector<std::string> reported;
  Application->OnException = [&](TComponent* sender, const Exception& error) {
    reported.push_back((sender == button ? "button: " : "?: ") + error.Message);
  };
  int clicks = 0;
  button->OnClick = [&](TComponent*) {
    // The first click fails in the runtime's own file routines, the second with a standard
    // exception that is not derived from Exception, and the third not at all, which shows that the
    // button still works after both.
    if (++clicks == 1) {
      TByteFile file;
      AssignFile(file, "/nonexistent/x.HPG");
      Reset(file);
    }
    if (clicks == 2) throw std::runtime_error("not one of ours");
  };
  FForm->Show();
  // click() calls the handler before it returns, so the counts can be checked without running the
  // loop.
  for (int i = 0; i < 3; ++i) static_cast<QPushButton*>(WidgetOf(button))->click();
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(reported, (std::vector<std::string>{"button: File not found: /nonexistent/x.HPG",
                                                "button: not one of ours"}));
}

TEST_F(FormTest, WithoutAHandlerTheMessageIsShownInAModalBoxAndTheLoopGoesOn) {
  auto* button = new TButton(FForm);
  button->OnClick = [](TComponent*) { throw EConvertError("'10,' is not a valid integer value"); };
  AnsiString first, second;
  // The answers are queued before the clicks because a modal box holds up the caller until it is
  // closed. They are used in order, and each box's text goes into the variable given here, which
  // must still exist then.
  modal_answers::Acknowledge(&first);
  modal_answers::Acknowledge(&second);
  FForm->Show();
  button->Click();
  button->OnClick = [](TComponent*) { throw Exception("Ends with a full stop."); };
  button->Click();
  // A full stop was added here, while the second message already ends with one and gets no other.
  EXPECT_EQ(first, "'10,' is not a valid integer value.");
  EXPECT_EQ(second, "Ends with a full stop.");
  // No answer is left over, so both boxes really appeared.
  EXPECT_EQ(modal_answers::Pending(), 0);
  EXPECT_EQ(modal_answers::Mismatches(), 0);
}

// Texts in UTF-8, the system code page, reach the screen with every
// character, also those that code page 932 lacks.
TEST_F(FormTest, CaptionsTitlesAndMessagesKeepEveryCharacter) {
  // The emoji lies outside the first 65536 code points and takes two units in a QString, and the
  // last text is half-width katakana, which must not turn into the full-width form.
  const char* texts[] = {"印刷", "データ表示", "café", "Müller", "日本語", "plots 📈", "ｱｲ"};
  auto* button = new TButton(FForm);
  auto* label = new TLabel(FForm);
  FForm->Show();
  for (const char* text : texts) {
    const QString expected = QString::fromUtf8(text);
    button->SetCaption(text);
    label->SetCaption(text);
    FForm->SetCaption(text);
    EXPECT_EQ(static_cast<QPushButton*>(WidgetOf(button))->text(), expected) << text;
    EXPECT_EQ(static_cast<QLabel*>(WidgetOf(label))->text(), expected) << text;
    EXPECT_EQ(WidgetOf(FForm)->windowTitle(), expected) << text;
    AnsiString shown;
    // Each round raises one box and so needs one new answer, queued before the click.
    modal_answers::Acknowledge(&shown);
    button->OnClick = [text](TComponent*) { throw Exception(text); };
    button->Click();
    EXPECT_EQ(shown, std::string(text) + ".");  // the full stop that every message gets
  }
  EXPECT_EQ(modal_answers::Mismatches(), 0);
}

// --- The window's own canvas ------------------------------------------------------

TEST_F(FormTest, TextOnTheWindowCoversControlsUntilTheImageBeneathRepaints) {
  auto* image = new TImage(FForm);
  // Covers x and y from 8 to 376 of the form: the first text lies over it, the second, at y 420,
  // does not. A point on the form is 8 less on the image, so the text at (20, 320) is looked for
  // at (12, 312) in the image's own grab.
  image->SetBounds(8, 8, 369, 369);
  auto* button = new TButton(FForm);
  button->SetBounds(8, 416, 81, 25);
  TBitmap white;
  white.SetWidth(500);
  white.SetHeight(500);
  image->Picture()->Assign(&white);
  FForm->Show();
  const QRect textArea(20, 320, 60, 12);
  EXPECT_EQ(CountOf(Grab(FForm), textArea, clBlack), 0);

  FForm->Canvas()->TextOut(20, 320, "Receive end.");
  FForm->Canvas()->TextOut(10, 420, "Over the button");
  const QImage withText = Grab(FForm);
  // The exact number of black pixels depends on the font that is installed, so a lower bound has
  // to do; the same area had none before.
  EXPECT_GT(CountOf(withText, textArea, clBlack), 20);
  EXPECT_GT(CountOf(withText, QRect(10, 420, 60, 12), clBlack), 20);
  // The text is the window's: neither part of the picture nor of the control.
  EXPECT_EQ(CountOf(Grab(image), QRect(12, 312, 60, 12), clBlack), 0);

  image->Canvas()->Draw(0, 0, &white);  // the image repaints
  const QImage after = Grab(FForm);
  EXPECT_EQ(CountOf(after, textArea, clBlack), 0);
  EXPECT_GT(CountOf(after, QRect(10, 420, 60, 12), clBlack), 20);  // not beneath the image
}

TEST_F(FormTest, MouseClicksPassThroughTheWindowsTextToTheButton) {
  auto* button = new TButton(FForm);
  button->SetBounds(8, 416, 81, 25);
  int clicks = 0;
  button->OnClick = [&](TComponent*) { ++clicks; };
  FForm->Show();
  FForm->Canvas()->TextOut(8, 416, "XXXXXXXXXXXX");
  Application->ProcessMessages();
  // childAt passes over widgets that are transparent for the mouse. The point lies under the text
  // and within the button, which spans x 8 to 88 and y 416 to 440, so whatever carries the text
  // must let the button be found.
  QWidget* hit = WidgetOf(FForm)->childAt(20, 425);
  EXPECT_EQ(hit, WidgetOf(button));
}

// --- The application's loop -----------------------------------------------------

class LoopForm : public TForm {
 public:
  // The handlers are set in the constructor because CreateForm makes the object itself, and a test
  // gets the form only after OnCreate has run.
  explicit LoopForm(TComponent* owner) : TForm(owner) {
    OnCreate = [](TComponent*) { ++Created; };
    OnDestroy = [](TComponent*) { ++Destroyed; };
  }
  // Static because the form no longer exists when Run returns. The counts go on from test to test,
  // so the 1 expected below needs a process in which no LoopForm was made before.
  static int Created, Destroyed;
};
int LoopForm::Created = 0;
int LoopForm::Destroyed = 0;

TEST(Application, RunShowsTheMainFormUntilItClosesThenDestroysIt) {
  LoopForm* form = nullptr;
  Application->CreateForm(form);
  EXPECT_EQ(Application->MainForm(), form);
  EXPECT_EQ(LoopForm::Created, 1);
  bool visibleInLoop = false;
  // Set up before Run but fired only by its loop, so it sees the form as Run has shown it. Closing
  // the main form is what lets Run return.
  QTimer::singleShot(20, [&] {
    visibleInLoop = WidgetOf(form)->isVisible();
    form->Close();
  });
  Application->Run();
  EXPECT_TRUE(visibleInLoop);
  // Run has destroyed the form, and from here on the local pointer must not be used.
  EXPECT_EQ(LoopForm::Destroyed, 1);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(Application->Components().empty());
  Application->Initialize();  // for the tests after this one
}

// A termination signal closes the main form through its close query, as the
// window's close button does: a form that puts the close off (as a running
// capture does) closes itself later, and the loop ends then. Outside Run the
// signals have their previous handling again.
struct EndSignalCase {
  const char* Name;
  int Signal;
  // True if the form refuses the first close query and closes itself later.
  bool PutOff;
};

TEST(Application, TerminationSignalsCloseTheMainFormAsItsCloseButtonDoes) {
  const EndSignalCase cases[] = {
      {"SIGTERM", SIGTERM, false}, {"SIGINT", SIGINT, false}, {"SIGHUP", SIGHUP, false},
      {"SIGTERM put off", SIGTERM, true}, {"SIGHUP put off", SIGHUP, true},
  };
  for (const EndSignalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LoopForm* form = nullptr;
    Application->CreateForm(form);
    int queries = 0;
    bool endRequestedAtQuery = false;
    bool closedLater = false;
    form->OnCloseQuery = [&](TComponent*, bool& canClose) {
      ++queries;
      // Noted inside the query, because a form must be able to tell there that the program is to
      // end.
      endRequestedAtQuery = Application->EndRequested();
      // Without putting off, the first query allows the close. With it, the first gives false and
      // the second, once closedLater is set, true; hence the 1 or 2 queries expected below.
      canClose = !c.PutOff || closedLater;
      if (!canClose) {
        // The form's own work ends a moment later and closes it then.
        QTimer::singleShot(30, [&] {
          // Must come before Close, which asks the query again and would otherwise be refused once
          // more.
          closedLater = true;
          form->Close();
        });
      }
    };
    // Raised from within the loop, as Run's handling of the signals is in place only while it
    // runs; earlier, the default action would end the test program.
    QTimer::singleShot(20, [&] { ::raise(c.Signal); });
    // The loop would otherwise never end: a signal that is not handled ends
    // the test program instead.
    QTimer::singleShot(5000, [&] { Application->Terminate(); });
    Application->Run();
    EXPECT_EQ(c.PutOff ? 2 : 1, queries);
    EXPECT_TRUE(endRequestedAtQuery);
    EXPECT_EQ(c.PutOff, closedLater);
    EXPECT_TRUE(Application->Components().empty());
    // The word struct is needed because a function of the same name hides the type. With null as
    // the new action the call changes nothing and only reports the present handling, here the
    // default that was in force before Run.
    struct sigaction now {};
    sigaction(c.Signal, nullptr, &now);
    EXPECT_EQ(SIG_DFL, now.sa_handler);
    // Each round takes the application to its end, so it is set up again before the next one
    // creates its form.
    Application->Initialize();
  }
}

}  // namespace
