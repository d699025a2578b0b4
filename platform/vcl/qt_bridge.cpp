#include "platform/vcl/qt_bridge.h"

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace vcl_qt {

namespace {

// The platform's system colours that the tool uses, by index.
struct SystemColour {
  unsigned index;
  QRgb rgb;
};
constexpr SystemColour kSystemColours[] = {
    {5, 0xFFFFFF},   // window
    {8, 0x000000},   // window text
    {15, 0xF0F0F0},  // button face
    {18, 0x000000},  // button text
};

// The Windows Japanese font names and the installed fonts with their metrics.
struct FontSubstitute {
  const char* name;
  const char* family;
};
constexpr FontSubstitute kFontSubstitutes[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"ＭＳ 明朝", "IPAMincho"},
};
constexpr const char* kDefaultFamily = "IPAPGothic";

}  // namespace

QString ToQString(const AnsiString& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

AnsiString FromQString(const QString& text) { return text.toStdString(); }

QColor ToQColor(TColor color) {
  auto value = static_cast<std::uint32_t>(color);
  if ((value & 0xFF000000u) != 0) {
    QRgb rgb = 0x000000;
    for (const SystemColour& s : kSystemColours) {
      if (s.index == (value & 0xFFu)) rgb = s.rgb;
    }
    return QColor(rgb);
  }
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

TColor FromQRgb(unsigned int rgb) {
  return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

int PointsToPixels(int points, int pixelsPerInch) {
  const long long product = static_cast<long long>(points) * pixelsPerInch;
  return static_cast<int>((product + (product >= 0 ? 36 : -36)) / 72);
}

QFont ToQFont(const TFont& font, int pixelsPerInch, bool antialiased) {
  QString family;
  for (const FontSubstitute& s : kFontSubstitutes) {
    if (font.Name == s.name) family = QString::fromLatin1(s.family);
  }
  if (family.isEmpty()) family = font.Name.empty() ? QString::fromLatin1(kDefaultFamily) : ToQString(font.Name);
  QFont result(family);
  // Fall back to the Japanese Gothic, then to whatever has the glyphs.
  result.setFamilies({family, QString::fromLatin1(kDefaultFamily)});
  int pixels = font.Size > 0 ? PointsToPixels(font.Size, pixelsPerInch) : -font.Size;
  result.setPixelSize(pixels > 0 ? pixels : 1);
  result.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
  result.setHintingPreference(QFont::PreferFullHinting);
  return result;
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Lives for the rest of the process: drawing may happen until exit.
  static int argc = 1;
  static char name[] = "plotix";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

}  // namespace vcl_qt
