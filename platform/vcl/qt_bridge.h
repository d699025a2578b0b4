// Private: conversions where the class layer meets Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

namespace vcl_qt {

// The system's UTF-8 text to Qt text and back. Bytes that are not UTF-8
// become U+FFFD: Qt has no way to carry them, so file names go to the file
// system through the run-time library, never through Qt.
QString ToQString(const AnsiString& text);
AnsiString FromQString(const QString& text);

// 0x00BBGGRR (system colours resolved) to an opaque Qt colour, and back.
QColor ToQColor(TColor color);
TColor FromQRgb(unsigned int rgb);

// Points to pixels at a resolution, rounded like the platform's MulDiv.
int PointsToPixels(int points, int pixelsPerInch);

// The Qt font for a font at a resolution. The names of the platform's
// Japanese fonts map to the IPA fonts with the same metrics.
QFont ToQFont(const TFont& font, int pixelsPerInch, bool antialiased);

// Makes sure a Qt GUI application exists (fonts and clipboard need one).
// Creates one on the offscreen platform when there is no display.
void EnsureGuiApplication();

}  // namespace vcl_qt
