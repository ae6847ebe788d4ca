#pragma once

#include <string>

// Which link script a program runs when it is started without a path (a
// double-click) or with a folder. Texts are CP932.

// The window program: no path shows the system's open-file dialog for
// "*.hed" files, and false when the user cancels it (or the chosen path has
// no CP932 form, which is shown); a folder, quoted or not, stands for its
// "Dir.hed". The terminal display takes the path as it is: false only when
// it is empty.
bool ChooseScriptPath(std::string* cp932_path);

// When `*cp932_path` (without quotes) names a folder, makes it that
// folder's "Dir.hed" (one backslash between them) and answers true;
// otherwise leaves it and answers false.
bool UseFolderScript(std::string* cp932_path);

// True when `cp932_path` names a link script by its name, as the open-file
// dialog lists them: it ends in ".hed" (letter case aside).
bool IsScriptName(const std::string& cp932_path);
