// Packwright's worker on Windows threads, an auto-reset event and a
// critical section.
#include <windows.h>

#include "platform/threads.h"

namespace platform {

// The worker gets a raw pointer to this object, so it must stay in place until the thread is
// joined; the destructor of Thread joins before the state is freed.
struct Thread::State {
  HANDLE thread = nullptr;
  void (*routine)(void*) = nullptr;
  void* argument = nullptr;
  // Set by the worker as its last step; read by the program's thread.
  volatile LONG running = 0;

  static DWORD WINAPI Entry(LPVOID self) {
    State* state = static_cast<State*>(self);
    state->routine(state->argument);
    ::InterlockedExchange(&state->running, 0);
    return 0;
  }
};

Thread::Thread() : state_(new State) {}

Thread::~Thread() { Join(); }

bool Thread::Start(void (*routine)(void*), void* argument) {
  if (state_->thread != nullptr) return false;
  // Both fields are filled in before CreateThread, because Entry may read them before that call
  // returns.
  state_->routine = routine;
  state_->argument = argument;
  ::InterlockedExchange(&state_->running, 1);
  state_->thread = ::CreateThread(nullptr, 0, &State::Entry, state_.get(), 0, nullptr);
  if (state_->thread == nullptr) {
    ::InterlockedExchange(&state_->running, 0);
    return false;
  }
  return true;
}

// Exchanging 0 for 0 never changes the value: it is an atomic read with a full memory barrier.
bool Thread::IsRunning() const { return ::InterlockedCompareExchange(&state_->running, 0, 0) != 0; }

// The handle stays after the routine ends, so this remains true until Join.
bool Thread::WasStarted() const { return state_->thread != nullptr; }

void Thread::Join() {
  if (state_->thread == nullptr) return;
  ::WaitForSingleObject(state_->thread, INFINITE);
  ::CloseHandle(state_->thread);
  // Clearing the handle makes a second Join do nothing and lets Start be used again.
  state_->thread = nullptr;
}

struct AutoResetEvent::State {
  HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset, clear
};

AutoResetEvent::AutoResetEvent() : state_(new State) {}
AutoResetEvent::~AutoResetEvent() {
  if (state_->event != nullptr) ::CloseHandle(state_->event);
}
// Setting an event that is already set changes nothing, so two signals before a test are consumed
// as one.
void AutoResetEvent::Signal() { ::SetEvent(state_->event); }
void AutoResetEvent::Reset() { ::ResetEvent(state_->event); }
// A wait of zero on an auto-reset event clears the event it finds set.
bool AutoResetEvent::TestAndConsume() {
  return ::WaitForSingleObject(state_->event, 0) == WAIT_OBJECT_0;
}

struct Lock::State {
  // A critical section must not be moved or copied once initialized; the heap object keeps its
  // address fixed.
  CRITICAL_SECTION section;
};

Lock::Lock() : state_(new State) { ::InitializeCriticalSection(&state_->section); }
Lock::~Lock() { ::DeleteCriticalSection(&state_->section); }
void Lock::Acquire() { ::EnterCriticalSection(&state_->section); }
void Lock::Release() { ::LeaveCriticalSection(&state_->section); }

// Sleep takes an unsigned count, so -1 would become INFINITE; negative times are turned into 0.
void SleepMilliseconds(int milliseconds) { ::Sleep(milliseconds < 0 ? 0 : milliseconds); }

}  // namespace platform
