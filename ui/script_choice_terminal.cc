#include "ui/script_choice.h"

// A terminal program is always given its path.
bool ChooseScriptPath(std::string* cp932_path) { return !cp932_path->empty(); }
