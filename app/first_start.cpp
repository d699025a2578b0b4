/*
 * Prepares the capture folder and, when that gives back a reason, fills the same message template
 * twice, once plain and once translated.
 */
#include "app/first_start.h"

#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/win32/prefix.h"
#include "settings/settings_texts.h"
#include "window/texts.h"

std::string PrepareFirstStart() {
  const std::string reason = prefix::Prepare({texts::CaptureFolder});
  if (reason.empty()) return {};
  // The array behind the list lives as long as parts itself, so both Substitute calls can read it.
  const std::initializer_list<std::string> parts = {
      texts::CaptureFolder, prefix::NativePath(texts::CaptureFolder), reason};
  const std::string message = settings_texts::Substitute(texts::CaptureFolderNotMade, parts);
  std::fprintf(stderr, "plotix-disp: %s.\n", message.c_str());
  // The window's message in the user's language; the terminal's as written.
  Application->ShowException(
      Exception(settings_texts::Substitute(texts::Tr(texts::CaptureFolderNotMade), parts)));
  return message;
}
