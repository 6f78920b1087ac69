// Arbitrary bytes as the level list "playgo_levels.txt" in the data folder,
// its archives registered as start-up does. Every archive asked for must be
// a file of the program folder itself, "pc_arch_<level>.bin": no line may
// name a path outside it or in a folder below it. Every other archive is
// given an empty one, so the registration goes on past it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/PlayGoEmulation.h"
#include "filesystem/FileSystem.h"
#include "filesystem/IPackedArchive.h"
#include "filesystem/TextView.h"

namespace
{
class CEmptyArchive final : public IPackedArchive
{
public:
    explicit CEmptyArchive(const String& name) : m_name(name) {}
    String GetName() const override { return m_name; }
    SUse GetUse() const override { return {}; }
    uint32_t GetEntryCount() const override { return 0; }
    String GetEntryPath(uint32_t) const override { return String(); }
    uint32_t GetEntrySize(uint32_t) const override { return 0; }
    IFile* OpenEntry(const CPath&) override { return nullptr; }

private:
    String m_name;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(MakeString(std::string(View(fileSystem.GetDataFolder())) + "\\playgo_levels.txt"),
                                 data, uint32_t(size));
    uint32_t asked = 0;
    fileSystem.SetArchiveOpener([&asked](const String& path) -> std::unique_ptr<IPackedArchive> {
        const std::string_view name = View(path);
        if (name.find_first_of("/\\") != std::string_view::npos || name.substr(0, 8) != "pc_arch_" ||
            name.size() < 12 || name.substr(name.size() - 4) != ".bin")
            __builtin_trap();
        return ++asked % 2 == 0 ? std::make_unique<CEmptyArchive>(path) : nullptr;
    });
    CPlayGoEmulation().RegisterLevelArchives(fileSystem);
    return 0;
}
