#include "platform/win/DocumentsFolder.h"

#include "platform/win/WinApi.h"

#include "core/MessageSink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

namespace win
{

namespace
{

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Creates every missing folder of an absolute path.
bool CreateFolders(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos)
    {
        if (pos < path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder a value of XDG_DOCUMENTS_DIR names, from the text after the
// "=": a double-quoted shell word ("\" takes the next of $ ` " \ as it
// stands, as the shell does), optionally followed by blanks and a comment,
// that starts with "$HOME" (alone or before "/") or with "/". The path comes
// back with repeated "/" made one and without a trailing one; empty, with
// why saying why, when the value is not of that form, would name its folder
// through "." or "..", or holds a control byte or another shell expansion.
std::string ParseDocumentsValue(const std::string& value, const std::string& home, std::string& why)
{
    if (value.empty() || value[0] != '"')
    {
        why = "is not in double quotes";
        return std::string();
    }
    size_t at = 1;
    const bool belowHome =
        value.compare(1, 5, "$HOME") == 0 && value.size() > 6 && (value[6] == '/' || value[6] == '"');
    if (belowHome)
        at = 6;
    // The value's own part, after "$HOME" (home is the environment's, taken
    // as it stands).
    std::string word;
    bool closed = false;
    for (; at < value.size(); ++at)
    {
        const char c = value[at];
        if (c == '"')
        {
            closed = true;
            ++at;
            break;
        }
        // A view, not strchr, which would take a zero byte (its terminator)
        // for one of them.
        const std::string_view escapable("$`\"\\");
        if (c == '\\' && at + 1 < value.size() && escapable.find(value[at + 1]) != std::string_view::npos)
        {
            word.push_back(value[++at]);
            continue;
        }
        if (c == '$' || c == '`')
        {
            why = "holds a shell expansion other than a leading $HOME";
            return std::string();
        }
        if (static_cast<unsigned char>(c) < 32 || c == 127)
        {
            why = "holds a control character";
            return std::string();
        }
        word.push_back(c);
    }
    if (!closed)
    {
        why = "has no closing quote";
        return std::string();
    }
    const size_t rest = value.find_first_not_of(" \t", at);
    if (rest != std::string::npos && value[rest] != '#')
    {
        why = "goes on after its closing quote";
        return std::string();
    }
    if (belowHome && home.empty())
    {
        why = "names $HOME, which is not set";
        return std::string();
    }
    if (!belowHome && (word.empty() || word[0] != '/'))
    {
        why = "is neither \"$HOME/...\" nor an absolute path";
        return std::string();
    }
    size_t begin = 0;
    for (size_t i = 0; i <= word.size(); ++i)
    {
        if (i < word.size() && word[i] != '/')
            continue;
        const std::string component = word.substr(begin, i - begin);
        if (component == "." || component == "..")
        {
            why = "names its folder through \".\" or \"..\"";
            return std::string();
        }
        begin = i + 1;
    }

    const std::string path = belowHome ? home + "/" + word : word;
    std::string tidy;
    for (char c : path)
        if (c != '/' || tidy.empty() || tidy.back() != '/')
            tidy.push_back(c);
    return WithoutTrailingSlash(tidy);
}

} // namespace

std::string DocumentsFolder::ParseUserDirs(const std::string& text, const std::string& home, std::string* why)
{
    // The last usable line holds; the reason kept is the last refused line's.
    std::istringstream lines(text);
    std::string line;
    std::string found;
    std::string reason;
    while (std::getline(lines, line))
    {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 18, "XDG_DOCUMENTS_DIR=") != 0)
            continue;
        std::string value = line.substr(start + 18);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        std::string refused;
        const std::string path = ParseDocumentsValue(value, home, refused);
        if (!path.empty())
            found = path;
        else
            reason = refused;
    }
    if (why != nullptr)
        *why = found.empty() ? reason : std::string();
    return found;
}

std::string DocumentsFolder::Find(const char* home, const char* configHome)
{
    if (home == nullptr || home[0] != '/')
        return std::string();
    std::string homeFolder = WithoutTrailingSlash(home);
    std::string config = configHome != nullptr && configHome[0] == '/' ? std::string(configHome)
                                                                       : homeFolder + "/.config";
    const std::string listPath = config + "/user-dirs.dirs";
    // "/" as home gives "/Documents", not "//Documents".
    const std::string fallback = (homeFolder == "/" ? std::string() : homeFolder) + "/Documents";
    std::ifstream file(listPath);
    if (file)
    {
        std::stringstream text;
        text << file.rdbuf();
        std::string why;
        std::string value = ParseUserDirs(text.str(), homeFolder, &why);
        if (!value.empty())
            return value;
        if (!why.empty())
            ReportRefusedFile("Desktop folder list", listPath.c_str(),
                              "its XDG_DOCUMENTS_DIR %s; the documents folder is %s", why.c_str(), fallback.c_str());
    }
    return fallback;
}

std::string DocumentsFolder::Find()
{
    return Find(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create)
{
    if (path == nullptr || folder != CSIDL_PERSONAL)
        return FALSE;
    std::string found = DocumentsFolder::Find();
    if (found.empty() || found.size() >= size_t(MAX_PATH))
        return FALSE;
    if (create && !CreateFolders(found))
        return FALSE;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return TRUE;
}

} // namespace win
