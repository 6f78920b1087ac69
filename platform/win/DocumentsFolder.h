#pragma once

// The user's Documents folder, as the desktop names it: the XDG_DOCUMENTS_DIR
// line of "user-dirs.dirs" in the configuration folder ($XDG_CONFIG_HOME, else
// $HOME/.config), else $HOME/Documents. The file is a shell file: its last
// usable XDG_DOCUMENTS_DIR line holds, a double-quoted value with the shell's
// backslash escapes, either "$HOME/..." (taken below the home folder) or an
// absolute path. A value the desktop would not write (unquoted, relative,
// through "." or "..", with a control byte or another expansion) is not
// usable; when no line is, that is said once through the message sink
// naming the file, and the default is used.
// The result is a plain Linux path without a repeated or trailing "/".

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
    // The value of the last usable XDG_DOCUMENTS_DIR line of a user-dirs
    // file's text, unquoted with $HOME expanded; empty when there is none:
    // then why (when given) says why the last line refused was, or is
    // emptied when no line was refused (also when a value is found).
    static std::string ParseUserDirs(const std::string& text, const std::string& home,
                                     std::string* why = nullptr);
};

} // namespace win
