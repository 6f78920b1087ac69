// Arbitrary text read as the file dialog's stored rectangle and as a
// history list, then a value recorded in that history. Whatever the input:
// no fault, a rectangle that reads back as written, at most 10 entries read
// and 11 stored, none empty and none holding a comma.

#include "console/CVar.h"
#include "core/StringOps.h"
#include "ui/editor/HistoryList.h"
#include "ui/editor/WindowRectText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void CheckEntries(const TDynArray<String>& entries, uint32_t most)
{
    if (entries.Count() > most)
        std::abort();
    for (uint32_t i = 0; i < entries.Count(); ++i)
        if (entries[i].IsEmpty() || std::strchr(entries[i].GetText(), ',') != nullptr)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const String text(bytes.c_str());

    SWindowRectText rect;
    if (ReadWindowRectText(text, rect))
    {
        for (float part : {rect.x, rect.y, rect.width, rect.height})
            if (!std::isfinite(part))
                std::abort();
        SWindowRectText again;
        if (!ReadWindowRectText(FormatWindowRectText(rect), again))
            std::abort();
        // "%g" keeps six digits: the text read back is the text written.
        if (FormatWindowRectText(again) != FormatWindowRectText(rect))
            std::abort();
    }

    CheckEntries(ReadHistoryList(text), kHistoryShownEntries);
    // The input's last line is the value recorded.
    static CVar history("fuzz_editor_history", "");
    const size_t split = bytes.rfind('\n');
    history.SetString(String(bytes.substr(0, split == std::string::npos ? bytes.size() : split).c_str()));
    const String value(split == std::string::npos ? "" : bytes.substr(split + 1).c_str());
    PushHistoryEntry(history, value);
    // Stored whole: no empty entry, at most the ten kept and the new one.
    TDynArray<String> stored;
    if (!history.GetString().IsEmpty())
        SplitString(history.GetString(), String(","), stored);
    CheckEntries(stored, kHistoryShownEntries + 1);
    return 0;
}
