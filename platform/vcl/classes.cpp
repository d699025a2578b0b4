// The hidden utility window around a window method.
#include "platform/vcl/classes.h"

HWND AllocateHWnd(TWndMethod method) {
  if (!method) return CreateMessageWindow(nullptr);  // fails with ERROR_INVALID_PARAMETER
  return CreateMessageWindow([method = std::move(method)](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    method(message);
    return message.Result;
  });
}

void DeallocateHWnd(HWND window) {
  if (window != 0) DestroyWindow(window);
}
