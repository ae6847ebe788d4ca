// The taskbar button through the taskbar object of the shell (COM).
#include <windows.h>
// After windows.h, whose types they use.
#include <objbase.h>
#include <shobjidl.h>

#include "ui/taskbar_button.h"

CTaskbarButton::~CTaskbarButton() {
  if (taskbar_ != nullptr) taskbar_->Release();
  taskbar_ = nullptr;
  if (com_initialised_) ::CoUninitialize();
}

uint32_t CTaskbarButton::CreatedMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

void CTaskbarButton::LetCreatedMessageIn(WindowHandle window) {
  const UINT message = CreatedMessage();
  if (message != 0) ::ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
}

void CTaskbarButton::Attach(WindowHandle window) {
  window_ = window;
  if (taskbar_ == nullptr && !com_tried_) {
    com_tried_ = true;
    // The program's thread is a single-threaded apartment; a thread that
    // is one already (S_FALSE) is counted once more and uninitialised as
    // well; another mode leaves COM as it was.
    const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_initialised_ = SUCCEEDED(initialised);
    void* object = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ITaskbarList3, &object)) &&
        object != nullptr) {
      ITaskbarList3* taskbar = static_cast<ITaskbarList3*>(object);
      if (SUCCEEDED(taskbar->HrInit())) {
        taskbar_ = taskbar;
      } else {
        taskbar->Release();
      }
    }
  }
  Apply();
}

void CTaskbarButton::Show(const TaskbarIndication& indication) {
  if (indication == shown_) return;
  shown_ = indication;
  Apply();
}

void CTaskbarButton::Apply() {
  if (taskbar_ == nullptr || window_ == nullptr) return;
  // The value first: setting it turns a bar without progress green, which
  // the state then makes red or yellow.
  if (shown_.total > 0) taskbar_->SetProgressValue(window_, shown_.done, shown_.total);
  TBPFLAG state = TBPF_NOPROGRESS;
  switch (shown_.state) {
    case TaskbarState::kNone:
      state = TBPF_NOPROGRESS;
      break;
    case TaskbarState::kIndeterminate:
      state = TBPF_INDETERMINATE;
      break;
    case TaskbarState::kNormal:
      state = TBPF_NORMAL;
      break;
    case TaskbarState::kError:
      state = TBPF_ERROR;
      break;
    case TaskbarState::kPaused:
      state = TBPF_PAUSED;
      break;
  }
  taskbar_->SetProgressState(window_, state);
}
