#pragma once

// The virtual operations of the program's CString, in slot order. They cross
// into components: Packwright fills a string the program owns by calling its
// SetText. A component may call nothing else on such an object.
class IStringSlots {
 public:
  // Slot 0: the writable text, zero-terminated.
  virtual char* GetBuffer() = 0;
  // Slot 1: replaces the text by a copy of `text` (null gives the empty text).
  // `text` need only stay valid during the call.
  virtual void SetText(const char* text) = 0;

 protected:
  ~IStringSlots() = default;
};
