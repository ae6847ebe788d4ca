/*
 * Rules out cases in order, starting from plain text with nothing to put back.
 */
#include "platform/console_style.h"

namespace platform {

ConsoleStyleChoice ChooseConsoleStyle(const ConsoleModeAnswers& answers, bool escapes_refused) {
  ConsoleStyleChoice choice;
  if (!answers.console || escapes_refused) return choice;
  // Processing found already on is not the program's change, so restore_mode stays false.
  if (answers.had_escapes) {
    choice.style = ConsoleStyle::kEscapes;
    return choice;
  }
  choice.restore_mode = answers.set_accepted;
  choice.style = answers.set_accepted && answers.escapes_after ? ConsoleStyle::kEscapes
                                                               : ConsoleStyle::kAttributes;
  return choice;
}

}  // namespace platform
