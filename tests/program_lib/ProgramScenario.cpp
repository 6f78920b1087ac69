/*
 * Drives the game program from a hook that is called on each frame. Run writes the command file,
 * builds the arguments and installs the hook, which sends due key releases, gathers the drawn
 * texts, tests the current step and last checks the frame budget. The helpers that steps use read
 * the menus, the focus or the frame's texts, or push messages to the scripted window. StrokeKey
 * and the hook share the list of pending releases, so a stroke spans two frames. OwnDataFolder and
 * MakeActiveProfile only prepare files below the home, so they have to come before Run.
 */
#include "ProgramScenario.h"

#include "app/System.h"
#include "ui/controls/UIControlButton.h"
#include "ui/UIFormsManager.h"
#include "program/ProfileFolder.h"
#include "support/BuildPaths.h"

#include <algorithm>

namespace
{
struct SPendingRelease
{
    int virtualKey;
    uint8_t scanCode;
};
// Releases StrokeKey left for the next frame (the main thread's only).
std::vector<SPendingRelease> s_pendingReleases;

void PushKey(SProgramFrame& frame, win::ScriptedBackend& window, int virtualKey, uint8_t scanCode, bool down)
{
    // The key table follows the messages, as a keyboard's state does.
    window.SetKeyDown(virtualKey, down);
    window.Push(frame.system.GetWindow(), down ? win::WM_KEYDOWN : win::WM_KEYUP, win::WPARAM(virtualKey),
                KeyParam(scanCode, down));
}
} // namespace

void StrokeKey(SProgramFrame& frame, win::ScriptedBackend& window, int virtualKey, uint8_t scanCode)
{
    PushKey(frame, window, virtualKey, scanCode, true);
    s_pendingReleases.push_back({virtualKey, scanCode});
}

void PostClose(SProgramFrame& frame, win::ScriptedBackend& window)
{
    window.Push(frame.system.GetWindow(), win::WM_CLOSE);
}

std::string TopMenu(SProgramFrame& frame)
{
    IConsoleMenus* menus = frame.system.GetServices().menus;
    return menus != nullptr ? std::string(menus->GetTopMenu().c_str()) : std::string();
}

int32_t LoadingState(SProgramFrame& frame)
{
    IConsoleMenus* menus = frame.system.GetServices().menus;
    return menus != nullptr ? menus->GetLoadingState() : 0;
}

std::string TextsSeen(const SScenarioResult& result)
{
    std::string texts;
    for (const std::u32string& text : result.textsSeen)
        texts += "  \"" + Narrow(text) + "\"\n";
    return texts;
}

std::string MissedStep(const SScenarioResult& result, const std::vector<SScenarioStep>& steps)
{
    const char* missed = result.stepsDone < steps.size() ? steps[result.stepsDone].what : "none";
    return std::string("missed: ") + missed + "\ntexts seen:\n" + TextsSeen(result);
}

std::string FocusedButton()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Ptr<CUIWindow> top = forms != nullptr ? forms->GetTopWindow() : Ptr<CUIWindow>();
    // With no manager, no window or no focus this ends up null, and the cast below turns null or
    // another kind of control into null too, so one test covers all these cases.
    const Ptr<CUIItem> focused = top ? top->GetFocusedItem() : Ptr<CUIItem>();
    const auto* button = dynamic_cast<const CUIControlButton*>(focused.Get());
    if (button == nullptr)
        return std::string();
    const UniString& caption = button->GetShownCaption();
    std::string text = Narrow(std::u32string(caption.GetText(), caption.GetText() + caption.Length()));
    const size_t first = text.find_first_not_of(' ');
    // "  Mods  " has its first non-blank at 2 and its last at 5, so 4 characters are kept: "Mods".
    // A caption of blanks alone gives "".
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::function<bool(SProgramFrame&)> FocusAfterFrames(const std::string& caption, int frames)
{
    // The count drops on each check whatever has the focus, and the caption is compared only once
    // it is used up: with 10 frames the tenth check is the first that can hold. The counter lives
    // in the closure, so a step table serves one run.
    return [caption, left = frames](SProgramFrame&) mutable { return --left <= 0 && FocusedButton() == caption; };
}

std::string Narrow(const std::u32string& text)
{
    std::string narrow;
    for (char32_t c : text)
        narrow += c < 0x80 ? char(c) : '?';
    return narrow;
}

bool DrewText(const SProgramFrame& frame, const std::string& part)
{
    // The part has to lie within a single drawn text; words split over two draws do not match.
    return std::any_of(frame.texts.begin(), frame.texts.end(),
                       [&part](const std::u32string& text) { return Narrow(text).find(part) != std::string::npos; });
}

std::filesystem::path CProgramScenario::OwnDataFolder()
{
    m_programFolder = m_home / "program";
    const std::filesystem::path data = m_programFolder / "data";
    std::filesystem::create_directories(data);
    const std::filesystem::path built(build_paths::kProgramFolder);
    // The data folder is a real directory and only its entries are links, so a new folder made in
    // it stays below the home. Creating a link that exists throws, so call this once per scenario.
    for (const auto& entry : std::filesystem::directory_iterator(built / "data"))
        std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
    // The archives beside the data folder, which the program registers from its folder.
    for (const auto& entry : std::filesystem::directory_iterator(built))
        if (entry.path().extension() == ".bin")
            std::filesystem::create_symlink(entry.path(), m_programFolder / entry.path().filename());
    return data;
}

void CProgramScenario::MakeActiveProfile(const std::string& name)
{
    const std::filesystem::path documents = m_home / "Documents" / "Corvane";
    WriteText(documents / "profiles.cfg", "active_profile = " + name + "\n");
    WriteText(documents / "profiles" / name / "profile.bin", ProfileFile("{ qm_Name = \"" + name + "\" }"));
}

SScenarioResult CProgramScenario::Run(const std::string& commands, const std::vector<SScenarioStep>& steps,
                                      long frameBudget)
{
    std::vector<std::string> arguments = {"corv"};
    const std::filesystem::path commandFile = m_home / "commands.cfg";
    if (!commands.empty())
    {
        // The temporary stream closes at the end of this statement, so the lines are on disk
        // before the program starts.
        std::ofstream(commandFile) << commands;
        arguments.push_back("-autoexec:" + commandFile.string());
    }
    // The pointers lead into the strings of arguments, so they are taken only after the last one
    // is added; growing the vector later could move them.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    win::ScriptedBackend window;
    SScenarioResult result;
    SProgramHooks hooks;
    hooks.windowBackend = &window;
    hooks.programFolder = m_programFolder.empty() ? std::string(build_paths::kProgramFolder) : m_programFolder.string();
    hooks.switches = [this](const char* name) -> const char* {
        const auto found = m_switches.find(name);
        return found != m_switches.end() ? found->second.c_str() : nullptr;
    };
    bool quitting = false;
    hooks.onFrame = [&](SProgramFrame& frame) {
        ++result.frames;
        // Releases go out before the step's action runs; the other way round, a key pressed in
        // this frame would be released in it as well.
        for (const SPendingRelease& release : s_pendingReleases)
            PushKey(frame, window, release.virtualKey, release.scanCode, false);
        s_pendingReleases.clear();
        for (const std::u32string& text : frame.texts)
            if (std::find(result.textsSeen.begin(), result.textsSeen.end(), text) == result.textsSeen.end())
                result.textsSeen.push_back(text);
        // At most one step is done per frame, and only the current step's condition is called, so
        // a frame count starts when its step is reached.
        if (result.stepsDone < steps.size() && steps[result.stepsDone].until(frame))
        {
            if (steps[result.stepsDone].then)
                steps[result.stepsDone].then(frame, window);
            ++result.stepsDone;
        }
        // Out of frames: the run ends without a question.
        if (result.frames >= frameBudget && !quitting)
        {
            quitting = true;
            frame.system.RequestQuit(true);
        }
    };
    result.status = RunProgram(int(argv.size()) - 1, argv.data(), hooks);
    return result;
}
