// Forms: top-level windows with a surface to draw on over their controls.
#include "platform/vcl/forms.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/control_impl.h"
#include "platform/vcl/menu_impl.h"
#include "platform/vcl/qt_bridge.h"

namespace {

// Without a window manager that reports one (offscreen, bare X servers) the
// frame is taken to be a classic sizeable one: a 4-pixel border on every
// side and a 19-pixel title bar.
constexpr int kBorder = 4;
constexpr int kTitleBar = 19;

// Holds what was drawn on the window's surface; lets the mouse through to
// the controls beneath.
class SurfaceOverlay : public QWidget {
 public:
  explicit SurfaceOverlay(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  QImage surface;  // premultiplied ARGB, transparent where nothing is drawn

  void Fit(const QSize& size) {
    if (surface.size() == size) return;
    QImage resized(size, QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    if (!surface.isNull()) {
      QPainter painter(&resized);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(0, 0, surface);
    }
    surface = resized;
    setGeometry(QRect(QPoint(0, 0), size));
  }
  void Erase(const QRect& area) {
    const QRect visible = area & surface.rect();
    if (visible.isEmpty()) return;
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(visible, Qt::transparent);
    painter.end();
    update(visible);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(0, 0, surface);
  }
};

// The local files among dropped URLs, as native absolute paths. The path is
// percent-decoded here into bytes: Qt's own decoding would turn bytes that
// are not UTF-8 into U+FFFD, the name of another file.
std::vector<AnsiString> LocalFiles(const QMimeData* data) {
  std::vector<AnsiString> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty()) path.prepend(("//" + url.host()).toUtf8());
    files.push_back(std::filesystem::path(path.toStdString()).lexically_normal().string());
  }
  return files;
}

class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : FForm(form) { setAcceptDrops(true); }
  SurfaceOverlay* overlay = nullptr;
  QEventLoop* modalLoop = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!FForm->CloseQuery()) {
      event->ignore();
      return;
    }
    // A modal form closed by the user is cancelled; ShowModal hides it.
    if (FForm->Modal()) {
      event->ignore();
      FForm->SetModalResult(mrCancel);
      return;
    }
    // The main form stays up until the loop has ended; Run then destroys it.
    if (Application->MainForm() == FForm) {
      event->ignore();
      Application->Terminate();
      return;
    }
    event->accept();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    TPopupMenu* menu = FForm->PopupMenu();
    if (menu == nullptr) {
      event->ignore();
      return;
    }
    menu->Popup(event->globalPos().x(), event->globalPos().y());
    event->accept();
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (FForm->OnDropFiles && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (FForm->OnDropFiles && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const std::vector<AnsiString> files = LocalFiles(event->mimeData());
    if (!FForm->OnDropFiles || files.empty()) return;
    event->acceptProposedAction();
    // The drag source waits until the drop returns: the files are taken up
    // afterwards, so that a message box about them does not hold it.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
          if (!FForm->OnDropFiles) return;
          try {
            FForm->OnDropFiles(FForm, files);
          } catch (...) {
            Application->HandleException(FForm);
          }
        },
        Qt::QueuedConnection);
  }
  void keyPressEvent(QKeyEvent* event) override {
    WORD key = 0;
    switch (event->key()) {
      case Qt::Key_Escape: key = VK_ESCAPE; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: key = VK_RETURN; break;
      default: break;
    }
    if (key == 0 || !FForm->OnKeyDown) {
      QWidget::keyPressEvent(event);
      return;
    }
    try {
      FForm->OnKeyDown(FForm, key);
    } catch (...) {
      Application->HandleException(FForm);
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    if (overlay != nullptr) overlay->Fit(event->size());
    QWidget::resizeEvent(event);
    if (!FForm->OnResize) return;
    try {
      FForm->OnResize(FForm);
    } catch (...) {
      Application->HandleException(FForm);
    }
  }

 private:
  TForm* FForm;
};

}  // namespace

struct TForm::FormImpl {
  QPointer<FormWindow> window;
  QSize outerSize;  // as last set: kept when the real frame becomes known
  QPointer<SurfaceOverlay> overlay;
  std::unique_ptr<ImageCanvas> canvas;

  // The frame around the client area: what the window manager reports once
  // the window is up, else the classic one.
  QMargins Frame() const {
    if (window != nullptr && window->isVisible()) {
      const QRect outer = window->frameGeometry(), inner = window->geometry();
      if (outer != inner) {
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
      }
    }
    return QMargins(kBorder, kBorder + kTitleBar, kBorder, kBorder);
  }
};

TForm::TForm(TComponent* owner)
    : TWinControl(owner, std::make_unique<Impl>(new FormWindow(this))),
      FForm(std::make_unique<FormImpl>()) {
  SetParent(nullptr);  // a form is a window of its own, whoever owns it
  FForm->window = static_cast<FormWindow*>(WidgetOf(this));
  FForm->overlay = new SurfaceOverlay(FForm->window);
  FForm->window->overlay = FForm->overlay;
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  FForm->overlay->Fit(FForm->window->size());
  ApplyFont();
}

TForm::~TForm() {
  DoDestroy();
  // Controls first, while the window they sit on still exists.
  while (!Components().empty()) delete Components().back();
  FForm->canvas.reset();
  if (Application != nullptr) Application->FormDestroyed(this);
}

int TForm::Left() const { return FForm->window ? FForm->window->pos().x() : 0; }
int TForm::Top() const { return FForm->window ? FForm->window->pos().y() : 0; }
int TForm::Width() const {
  const QMargins frame = FForm->Frame();
  return ClientWidth() + frame.left() + frame.right();
}
int TForm::Height() const {
  const QMargins frame = FForm->Frame();
  return ClientHeight() + frame.top() + frame.bottom();
}
int TForm::ClientWidth() const { return FForm->window ? FForm->window->width() : 0; }
int TForm::ClientHeight() const { return FForm->window ? FForm->window->height() : 0; }

void TForm::SetBounds(int left, int top, int width, int height) {
  if (!FForm || !FForm->window) return;  // during construction of the base
  FForm->outerSize = QSize(width, height);
  const QMargins frame = FForm->Frame();
  FForm->window->move(left, top);
  FForm->window->resize(std::max(width - frame.left() - frame.right(), 0),
                        std::max(height - frame.top() - frame.bottom(), 0));
}

void TForm::SetColor(TColor color) {
  FColor = color;
  if (FForm->window) {
    QPalette palette = FForm->window->palette();
    palette.setColor(QPalette::Window, vcl_qt::ToQColor(color));
    FForm->window->setPalette(palette);
    FForm->window->setAutoFillBackground(true);
  }
  if (FForm->canvas) FForm->canvas->Brush()->Color = color;
}

TCanvas* TForm::Canvas() {
  if (!FForm->canvas) {
    QPointer<SurfaceOverlay> overlay = FForm->overlay;
    FForm->canvas = std::make_unique<ImageCanvas>(
        [overlay]() -> QImage* {
          return overlay && !overlay->surface.isNull() ? &overlay->surface : nullptr;
        },
        [overlay](const QRect& area) {
          if (overlay) overlay->update(area);
        });
    // The form's canvas writes in the form's font over the form's colour.
    *FForm->canvas->Font() = EffectiveFont();
    FForm->canvas->Brush()->Color = FColor;
  }
  return FForm->canvas.get();
}

void TForm::DoCreate() {
  if (FCreated) return;
  FCreated = true;
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TForm::DoDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TForm::Show() {
  SetVisible(true);
  if (FForm->window) {
    // The frame of a shown window may differ from the assumed one; the outer
    // size stays as set.
    SetBounds(Left(), Top(), FForm->outerSize.width(), FForm->outerSize.height());
    FForm->overlay->raise();
    FForm->window->raise();
    FForm->window->activateWindow();
  }
}

void TForm::Hide() { SetVisible(false); }

int TForm::ShowModal() {
  FormWindow* window = FForm->window;
  if (window == nullptr) return mrCancel;
  // The program ends: its loops return at once, and nobody would answer.
  if (Application->Terminated()) return FModalResult = mrCancel;
  FModalResult = mrNone;
  FModal = true;
  window->setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  window->modalLoop = &loop;
  while (FModalResult == mrNone && FForm->window != nullptr && FForm->window->isVisible() &&
         !Application->Terminated()) {
    loop.exec();
  }
  if (FForm->window != nullptr) {
    FForm->window->modalLoop = nullptr;
    Hide();
    FForm->window->setWindowModality(Qt::NonModal);
  }
  FModal = false;
  if (FModalResult == mrNone) FModalResult = mrCancel;
  return FModalResult;
}

void TForm::SetModalResult(int result) {
  FModalResult = result;
  if (result != mrNone && FForm->window != nullptr && FForm->window->modalLoop != nullptr) {
    FForm->window->modalLoop->quit();
  }
}

void TForm::SetPopupMenu(TPopupMenu* menu) {
  FormWindow* window = FForm->window;
  if (window != nullptr && FPopupMenu != nullptr) {
    for (TMenuItem* item : FPopupMenu->Items()) window->removeAction(item->GetImpl()->action);
  }
  FPopupMenu = menu;
  if (window != nullptr && menu != nullptr) {
    for (TMenuItem* item : menu->Items()) {
      if (item->GetImpl()->action) window->addAction(item->GetImpl()->action);
    }
  }
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (FForm->window) FForm->window->close();
}

void TForm::CaptionChanged() {
  if (FForm->window) FForm->window->setWindowTitle(vcl_qt::ToQString(Caption()));
}

void TForm::ApplyFont() {
  TWinControl::ApplyFont();
  if (FForm && FForm->canvas) *FForm->canvas->Font() = EffectiveFont();
}

void TForm::ControlInserted(TControl*) {
  if (FForm && FForm->overlay) FForm->overlay->raise();
}

// The control repaints its area from scratch: what was drawn on the surface
// over it goes.
void TForm::ControlInvalidated(TControl* control) {
  QWidget* widget = WidgetOf(control);
  if (!FForm || !FForm->overlay || widget == nullptr || !FForm->window) return;
  const QPoint origin = widget->mapTo(FForm->window, QPoint(0, 0));
  FForm->overlay->Erase(QRect(origin, widget->size()));
}

TRect ScreenWorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect area = screen->availableGeometry();
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? 96 : static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}
