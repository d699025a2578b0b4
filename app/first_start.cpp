#include "app/first_start.h"

#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/win32/prefix.h"
#include "window/texts.h"

std::string PrepareFirstStart() {
  const std::string reason = prefix::Prepare({texts::CaptureFolder});
  if (reason.empty()) return {};
  const std::string message = std::string("Captures are stored in ") + texts::CaptureFolder +
                              ", which is " + prefix::NativePath(texts::CaptureFolder) +
                              " on this computer, but that folder could not be made (" + reason +
                              "). Set PLOTIX_PREFIX to a folder you may write to";
  std::fprintf(stderr, "plotix-disp: %s.\n", message.c_str());
  Application->ShowException(Exception(message));
  return message;
}
