#include "platform/win/DocumentsFolder.h"

#include "platform/win/WinApi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

} // namespace

std::string DocumentsFolder::ParseUserDirs(const std::string& text, const std::string& home)
{
    std::istringstream lines(text);
    std::string line;
    std::string found;
    while (std::getline(lines, line))
    {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 18, "XDG_DOCUMENTS_DIR=") != 0)
            continue;
        std::string value = line.substr(start + 18);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            found = home.empty() ? std::string() : home + value.substr(5);
        else if (!value.empty() && value.front() == '/')
            found = value;
        else
            continue;
    }
    return found.empty() ? found : WithoutTrailingSlash(found);
}

std::string DocumentsFolder::Find(const char* home, const char* configHome)
{
    if (home == nullptr || home[0] != '/')
        return std::string();
    std::string homeFolder = WithoutTrailingSlash(home);
    std::string config = configHome != nullptr && configHome[0] == '/' ? std::string(configHome)
                                                                       : homeFolder + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    if (file)
    {
        std::stringstream text;
        text << file.rdbuf();
        std::string value = ParseUserDirs(text.str(), homeFolder);
        if (!value.empty())
            return value;
    }
    return homeFolder + "/Documents";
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
