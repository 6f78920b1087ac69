// Arbitrary bytes as a mod's folder name, "caption.txt", "info.txt" and the
// two stored lists (g_mods_active, g_mods_order) through the mods page's
// readers and the applying of the stored order. The input holds five parts
// (tests/support/FuzzSplit.h). Checks: nothing reads outside its bytes (the
// sanitizers), a listed name can be stored and read back as itself, every
// swap stays inside the rows and the swaps leave the same names, and a
// description keeps to four lines.
#include "menus/pages/ModFolders.h"
#include "support/FuzzSplit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
String Bytes(const SFuzzPart& part)
{
    // The zero byte ends an engine text, as the file reader stops there.
    const std::string text(reinterpret_cast<const char*>(part.data), part.size);
    const std::string cut = text.substr(0, text.find('\0'));
    return String(cut.c_str(), int32_t(cut.size()));
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<SFuzzPart> parts = SplitFuzzInput(data, size, 5);
    const String folder = Bytes(parts[0]);
    const String caption = Bytes(parts[1]);
    const String info = Bytes(parts[2]);
    const String active = Bytes(parts[3]);
    const String order = Bytes(parts[4]);

    TDynArray<String> paths;
    paths.PushBack(folder);
    paths.PushBack(String("mods\\") + folder + "\\");
    mod_folders::SortAndFilterPaths(paths);
    TDynArray<String> names;
    for (const String& path : paths)
    {
        const String name = mod_folders::NameFromPath(path);
        Check(mod_folders::IsStorableName(name));
        const TDynArray<String> back = mod_folders::SplitNames(name);
        Check(back.Count() == 1 && back[0] == name);
        names.PushBack(name);
    }
    const UniString shownCaption = mod_folders::MakeCaption(caption, folder, 100.0f, String());
    Check(!shownCaption.IsEmpty() || (caption.IsEmpty() && folder.IsEmpty()));
    const UniString shownInfo = mod_folders::MakeInfo(info, 100.0f, String());
    const std::u16string lines(shownInfo.GetText(), size_t(shownInfo.Length()));
    Check(std::count(lines.begin(), lines.end(), u'\n') <= mod_folders::kMaxInfoLines - 1);

    // The stored names as rows, and the stored order applied to them.
    for (const String& name : mod_folders::SplitNames(active))
        names.PushBack(name);
    TDynArray<String> rows = names;
    for (const auto& swap : mod_folders::OrderSwaps(rows, mod_folders::SplitNames(order)))
    {
        // The search for each stored name starts from row 0 again, so a
        // name may be found above the place it goes to (b;a;b over a, b, c
        // swaps place 2 with row 0).
        Check(swap.first >= 0 && swap.second >= 0 && uint32_t(swap.first) < rows.Count() &&
              uint32_t(swap.second) < rows.Count());
        std::swap(rows[uint32_t(swap.first)], rows[uint32_t(swap.second)]);
    }
    std::vector<std::string> before, after;
    for (const String& name : names)
        before.push_back(name.GetText());
    for (const String& name : rows)
        after.push_back(name.GetText());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Check(before == after);
    (void)mod_folders::JoinNames(rows);
    return 0;
}
