// The text area's editing model driven by arbitrary input: characters, key
// presses and releases with Ctrl, Shift and the left button held or not,
// pastes of arbitrary text, planted selections, mouse presses and drags,
// and the bound text changed from outside (re-split as a frame would).
// After every step: the lines join back to the text they were split from,
// their starts add up, the caret lies inside the lines, and a selection the
// control made itself lies inside them too.

#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "ui/UIFormsManager.h"
#include "ui/UIServices.h"
#include "ui/editor/UIControlNoScrollTextArea.h"
#include "ui/editor/UIControlTextArea.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace
{
class CFuzzInput : public IUIInput
{
public:
    bool IsKeyDown(int32_t code) override { return held.count(code) != 0; }
    std::set<int32_t> held;
};

struct SRig
{
    SRig() : forms(Services(), SUIDrawing()) { win::InstallBackend(&clipboard); forms.MakeCurrent(); }
    SUIServices Services()
    {
        SUIServices services;
        services.input = &input;
        return services;
    }
    CFuzzInput input;
    win::ScriptedBackend clipboard;
    CUIFormsManager forms;
};

constexpr int32_t kKeys[] = {97, 99, 118, 132, 133, 134, 135, 138, 139, 141, 142, 143, 144, 145, 165, 13, 8};
constexpr int32_t kHeld[] = {137, 138, 139, 164};
constexpr int32_t kLongestText = 1 << 14;

bool Inside(const CUIControlNoScrollTextArea& area, const STextPosition& at)
{
    const auto& lines = area.GetLines();
    return at.line >= 0 && uint32_t(at.line) < lines.Count() && at.column >= 0 &&
           at.column <= lines[uint32_t(at.line)].Length();
}

void Check(CUIControlNoScrollTextArea& area, bool checkSelection)
{
    area.UpdateLines();
    const auto& lines = area.GetLines();
    const auto& starts = area.GetLineStarts();
    if (lines.Count() == 0 || starts.Count() != lines.Count())
        std::abort();
    std::u16string joined;
    for (uint32_t i = 0; i < lines.Count(); ++i)
    {
        if (starts[i] != int32_t(joined.size()))
            std::abort();
        joined.append(lines[i].GetText(), size_t(lines[i].Length()));
        if (i + 1 < lines.Count())
            joined.push_back(u'\n');
    }
    const UniString text = area.GetValueText();
    if (joined != std::u16string(text.GetText(), size_t(text.Length())))
        std::abort();
    if (!Inside(area, area.GetCaret()))
        std::abort();
    if (checkSelection && (!Inside(area, area.GetSelectionStart()) || !Inside(area, area.GetSelectionEnd())))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SRig rig;
    rig.input.held.clear();
    // Each input starts with an empty clipboard: one left from the input
    // before would make an input's run depend on what ran earlier, and
    // select-all, copy and paste doubled it on every run of the same input.
    rig.clipboard.SetClipboardText(std::u16string());
    const Ptr<CUIControlTextArea> owner(new CUIControlTextArea(3, 16));
    const Ptr<CUIControlNoScrollTextArea> area = owner->GetInner();
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto text = [&]() {
        std::u16string out;
        for (uint8_t n = next() % 24; n > 0 && at < size; --n)
        {
            const uint8_t b = next();
            out.push_back(b < 0xF0 ? char16_t(b) : char16_t(0xD800 + b));
        }
        return UniString(out.c_str());
    };
    STextPosition plantedStart{-1, -1}, plantedEnd{-1, -1};
    while (at < size)
    {
        switch (next() % 8)
        {
        case 0:
            area->OnChar(next());
            break;
        case 1:
            area->OnKey(kKeys[next() % (sizeof kKeys / sizeof kKeys[0])], true);
            break;
        case 2:
            area->OnKey(kKeys[next() % (sizeof kKeys / sizeof kKeys[0])], false);
            break;
        case 3:
        {
            const int32_t key = kHeld[next() % 4];
            if (!rig.input.held.erase(key))
                rig.input.held.insert(key);
            break;
        }
        case 4:
        {
            const UniString pasted = text();
            rig.clipboard.SetClipboardText(std::u16string(pasted.GetText()));
            break;
        }
        case 5:
            plantedStart = STextPosition{int32_t(next()) - 64, int32_t(next() % 16) - 4};
            plantedEnd = STextPosition{int32_t(next()) - 64, int32_t(next() % 16) - 4};
            area->SetSelection(plantedStart, plantedEnd);
            break;
        case 6:
        {
            const Vec2 point(float(next()) - 16.0f, float(next()) - 16.0f);
            if (next() & 1)
                area->OnMouseButton(point, (next() & 1) != 0);
            else
                area->OnMouseMove(point, Vec2());
            break;
        }
        default:
            // The text changes under the control; the next frame re-splits
            // it and pulls the caret in, the selection stays as it was.
            area->SetBoundText(text());
            area->UpdateLines();
            area->ScrollToCursor();
            plantedStart = area->GetSelectionStart();
            plantedEnd = area->GetSelectionEnd();
            break;
        }
        const bool planted =
            area->GetSelectionStart() == plantedStart && area->GetSelectionEnd() == plantedEnd;
        Check(*area, !planted);
        // Copying the whole text and pasting it twice doubles it in a few
        // bytes of input; past this length an input only tests the memory.
        if (area->GetValueText().Length() > kLongestText)
            break;
    }
    owner->Detach();
    // The back-end logs every clipboard call: an input that leaves memory
    // behind has the fuzzer scan the whole heap for leaks after it.
    rig.clipboard.ClearLog();
    return 0;
}
