// A stand-in for the game in the launcher's process tests: writes its
// current folder and its arguments, each ended by a zero byte, to the file
// named by STUB_GAME_RECORD, and ends at once.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    const char* record = std::getenv("STUB_GAME_RECORD");
    if (record == nullptr)
        return 2;
    std::vector<char> folder(256);
    while (getcwd(folder.data(), folder.size()) == nullptr)
    {
        if (errno != ERANGE)
            return 3;
        folder.resize(folder.size() * 2);
    }
    std::FILE* file = std::fopen(record, "wb");
    if (file == nullptr)
        return 4;
    std::fwrite(folder.data(), 1, std::strlen(folder.data()) + 1, file);
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
    return std::fclose(file) == 0 ? 0 : 5;
}
