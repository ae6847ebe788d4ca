#pragma once

#include <string>

#include "ui/base_window.h"
#include "ui/output_pane.h"
#include "ui/output_window.h"
#include "ui/redraw_throttle.h"
#include "ui/run_indicator.h"
#include "ui/taskbar_button.h"
#include "ui/window_types.h"

// The program's top-level window: class and caption "sonBinder", the
// program's icon, at left 290 and top 0 with a client area 400 pixels wide
// (scaled by its monitor's DPI) and as high as the work area leaves room
// for (the taskbar covers none of it), moved or narrowed into the work area
// where that does not fit (PlaceProgramWindow), entirely covered by its
// log pane. It takes dropped files, passes keys and the wheel to the pane,
// and asks for another run on F5 or a dropped script or folder, and for a
// check of the project on Shift+F5 or the context menu's "チェック", while no
// run is going (other dropped files are refused with a message). Its
// taskbar button shows the run's progress and outcome. Closing it destroys
// it and asks the message loop to quit (exit code 0), as every CBaseWindow
// does; the pane is destroyed with it.
class COutputWindowFrame : public CBaseWindow {
 public:
  static constexpr const char* kClassName = "sonBinder";
  static constexpr int kIconResource = 101;

  COutputWindowFrame();
  // Destroys the window if it still exists, then the pane object.
  ~COutputWindowFrame() override;

  // Creates the window and its pane and shows it. False after the reasons
  // were shown ("OutputWindowの生成に失敗しました" when the pane failed).
  bool Create(InstanceHandle instance);
  // True while the window exists (until the user closes it).
  bool Exists() const;
  COutputPane& pane() { return pane_; }

  // The caption, UTF-16: at once when `now` is true, otherwise at most once
  // per redraw interval (the last text always shown). The taskbar button's
  // progress goes with it.
  void ShowTitle(const std::wstring& title, bool now);
  // What the taskbar button is to show from the next title on.
  void SetTaskbar(const TaskbarIndication& indication) { pending_taskbar_ = indication; }
  // The same, shown at once.
  void ShowTaskbar(const TaskbarIndication& indication);
  // The run has ended with `result`: the button's end state at once, and a
  // flash while the window is not in front.
  void ShowOutcome(StepResult result);
  const CTaskbarButton& taskbar() const { return taskbar_; }
  // The last title asked for (shown, or held back by the throttle).
  const std::wstring& title() const { return pending_title_; }
  // While a run is going, F5 and dropped files ask for nothing, and the
  // system's shutdown screen names the run as a reason to wait.
  void SetRunning(bool running);
  // The page the context menu's "レポートを開く" opens (CP932; empty: none,
  // the item greyed).
  void SetReportPage(const std::string& path) {
    report_page_ = path;
    pane_.SetReportOpenable(!path.empty());
  }
  const std::string& report_page() const { return report_page_; }
  // See COutputWindow::TakeRunRequest; `*kind` is always set.
  bool TakeRunRequest(std::string* script_path, RunKind* kind);

 protected:
  MessageResult OnCreate(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnSize(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnKeyDown(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnMouseWheel(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnTimer(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnDropFiles(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnDpiChanged(WindowHandle w, MessageWord p, MessageLong l) override;
  // A session that ends under a run: the run's session-end action
  // (platform/end_request.h) before the answer, after which the system may
  // end the process at any moment.
  MessageResult OnSessionEnd(WindowHandle w, bool ending, MessageWord p, MessageLong l) override;
  MessageResult OnCommand(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnOtherMessage(WindowHandle w, uint32_t message, MessageWord p,
                               MessageLong l) override;

 private:
  void ApplyTitle();
  // A request for the same project again (F5, Shift+F5, the context menu),
  // or a beep while a run is going.
  void RequestRun(RunKind kind);
  // Before the first show: the place on the window's own monitor at its DPI.
  void PlaceOnItsMonitor();

  COutputPane pane_;
  int dpi_ = 96;
  bool running_ = true;
  bool requested_ = false;
  std::string requested_path_;  // CP932; empty: the same project again
  std::string report_page_;     // CP932; empty: no page to open
  RunKind requested_kind_ = RunKind::kRun;
  std::wstring pending_title_;
  CRedrawThrottle title_throttle_{COutputPane::kRedrawMilliseconds};
  TaskbarIndication pending_taskbar_ = TaskbarAtStart();
  CTaskbarButton taskbar_;
};
