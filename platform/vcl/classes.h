// Components with an owner, and the hidden utility window around a method.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/win32/messages.h"
#include "platform/win32/types.h"

// A window message as a window method receives it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage&)>;

// A hidden window bound to the calling thread whose procedure calls Method.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND window);

enum TComponentStateFlag { csDesigning = 1 };

// A component destroys the components it owns, newest first, when it is
// destroyed. ComponentState holds csDesigning while its owner is being edited
// in a form designer (the tool never is; tests set it).
class TComponent {
 public:
  explicit TComponent(TComponent* owner) : FOwner(owner) {
    if (owner != nullptr) {
      owner->FComponents.push_back(this);
      ComponentState = owner->ComponentState;
    }
  }
  virtual ~TComponent() {
    while (!FComponents.empty()) {
      TComponent* last = FComponents.back();
      delete last;  // its destructor removes it from FComponents
    }
    if (FOwner != nullptr) {
      auto& list = FOwner->FComponents;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
  }
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::vector<TComponent*>& Components() const { return FComponents; }
  int ComponentState = 0;

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};
