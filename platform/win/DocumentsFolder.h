#pragma once

// The user's Documents folder, as the desktop names it: the XDG_DOCUMENTS_DIR
// line of "user-dirs.dirs" in the configuration folder ($XDG_CONFIG_HOME, else
// $HOME/.config), else $HOME/Documents. A value of the form "$HOME/..." is
// taken below the home folder; an absolute value as it stands; anything else
// is ignored. The result is a plain Linux path without a trailing "/".

#include <string>

namespace win
{

class DocumentsFolder
{
public:
    // From the environment; empty when there is no home folder.
    static std::string Find();
    // The same from given values (null: unset), for tests.
    static std::string Find(const char* home, const char* configHome);
    // The value of the XDG_DOCUMENTS_DIR line of a user-dirs file's text with
    // $HOME expanded; empty when there is none or it is not usable.
    static std::string ParseUserDirs(const std::string& text, const std::string& home);
};

} // namespace win
