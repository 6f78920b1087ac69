#pragma once
// What the save system and the user service call beside or above them, each
// a small interface with a neutral default, filled by the program at
// start-up (tests use the fakes in tests/support/). The saving screenshot,
// the HUD icon, the application state, the clock and the saving thread join
// with the saving work.

#include "console/IConsoleScripts.h"
#include "core/AVLtree.h"
#include "core/BinarySerialization.h"
#include "core/QNSys.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class CScriptObject;
class CVar;
class CVarRegistry;

// One binding line as the settings files carry it: its command line and the
// key's flag (the third argument of "bind": 0, or 1 for none).
struct SSavedBinding
{
    String command;
    uint8_t flag = 1;
};

// Binding-line key ("+shift+ctrl+w", "mouse_left" ...) to its line.
using SavedBindings = TMap<String, SSavedBinding>;
// A set of binding-line keys.
using BindingKeySet = TMap<String, bool>;

class ISaveConsole
{
public:
    virtual ~ISaveConsole() = default;
    // Runs a command file through the program's file system; false when it
    // cannot be read or is empty. Main thread.
    virtual bool ExecFile(const String& fileName) { return false; }
    // The variables the settings files carry; null when there are none.
    virtual const CVarRegistry* GetVariables() { return nullptr; }
    // One variable of those, to read or set; null when there is none.
    virtual CVar* FindVariable(const String& name) { return nullptr; }
    // Every writable variable back to its default text.
    virtual void ResetVariables() {}
    // Runs one command line now; false when it did not run.
    virtual bool ExecuteLine(const String& line) { return false; }
};

class ISaveInput
{
public:
    virtual ~ISaveInput() = default;
    // Every non-empty binding line by its key into bindings; when empty is
    // given, the keys of the empty lines into it. Both are filled, not
    // cleared.
    virtual void CollectBindings(SavedBindings& bindings, BindingKeySet* empty) {}
    // Removes every key binding.
    virtual void ClearBindings() {}
    // Leaves mouse-look (forced), after a display restart.
    virtual void ReleaseMouse() {}
};

// The application around the save system and the user service.
class ISaveApplication
{
public:
    virtual ~ISaveApplication() = default;
    // The renderer picks its texture quality default again (the video
    // memory a profile's settings allow).
    virtual void UpdateTextureQualityDefault() {}
    virtual void RestartSoundEngine() {}
    // The translated text of key (its one text placeholder filled with
    // argument, when given), kept as the information the menus show next.
    virtual void SetPendingInformation(const String& key, const String& argument = String()) {}
    virtual bool IsBenchmark() { return false; }
    // One of the languages the program has texts for ("EN", "DE" ...).
    virtual bool IsLanguageAvailable(const String& code) { return false; }
    // The menus' font has a glyph for the character.
    virtual bool HasMenuGlyph(char16_t character) { return true; }
};

// The arguments of a call into the profile scripts.
using SaveScriptArgs = std::initializer_list<SScriptArg>;

// The scripts' user object (q_World.qm_User) and its profile object
// (qm_User.qm_Profile), which hold the player's statistics and
// achievements. Every call answers false when the object or the function is
// missing or the call fails; nothing is said (the scripts' own errors go to
// their error handler). The thread that may run scripts.
class ISaveScripts
{
public:
    virtual ~ISaveScripts() = default;
    // The profile object's Load(value) answered true.
    virtual bool LoadProfile(const CScriptObject& value) { return false; }
    // The profile object's CreateProfile(name) ran.
    virtual bool CreateProfile(const String& name) { return false; }
    // A function of the user object, result ignored.
    virtual bool CallUser(const char* function, SaveScriptArgs args = {}) { return false; }
    // A function of the profile object; result (when given) receives its
    // answer as an integer.
    virtual bool CallProfile(const char* function, SaveScriptArgs args = {}, int32_t* result = nullptr)
    {
        return false;
    }
    // A member of the profile object, as a number.
    virtual bool GetProfileFloat(const char* member, float& value) { return false; }
    virtual bool GetProfileInt(const char* member, int32_t& value) { return false; }
    virtual bool SetProfileFloat(const char* member, float value) { return false; }
    virtual bool SetProfileInt(const char* member, int32_t value) { return false; }
    // The element count of the scripts' level list (q_levels).
    virtual int32_t GetLevelCount() { return 0; }
    // A function of the world object (q_World), with value first when
    // given; result (when given) receives its answer as a bool.
    virtual bool CallWorld(const char* function, const CScriptObject* value, SaveScriptArgs args = {},
                           bool* result = nullptr)
    {
        return false;
    }
};

// The creatures' blend-tree states of one save (the container's "bindata"
// entry): made empty for a save being written, filled from a loaded save.
// The thread that owns the save (the "Saving" thread, or the loader).
class ISaveStateStore
{
public:
    virtual ~ISaveStateStore() = default;
    // The agent's present state into the store; false when it has none.
    virtual bool SaveAgent(int32_t agentId) = 0;
    // The stored state back into the agent; false when it has none here.
    virtual bool LoadAgent(int32_t agentId) = 0;
    // The entry image out and in; ReadFrom false for a damaged image.
    virtual void WriteTo(BinarySerialization::IWriter& writer) = 0;
    virtual bool ReadFrom(BinarySerialization::IReader& reader) = 0;
};

// The game around a save: the menus' loading state, the renderer's save
// image, the HUD's saving icon, the application's pause bits and real-time
// clock, the creatures' state stores and the saving thread itself. The
// defaults are a game without a renderer, icon or creatures that runs real
// threads. Main thread, except IsCaptureReady, GetCaptureImage, Sleep and
// CreateStateStore (the "Saving" thread too).
class ISaveGame
{
public:
    virtual ~ISaveGame() = default;
    // Non-zero while a level or a save loads.
    virtual int32_t GetLoadingState() { return 0; }
    // The save image: post-processing made neutral for it, then a
    // 512 x 256 capture from the vector's view.
    virtual void PrepareCapture() {}
    virtual void RequestCapture(const Vec3& vector) {}
    // The capture is complete (acquire); its 524,288 bytes then stay until
    // ReleaseCapture.
    virtual bool IsCaptureReady() { return false; }
    virtual const uint8_t* GetCaptureImage() { return nullptr; }
    virtual void ReleaseCapture() {}
    // The HUD's saving icon; -1: none shown.
    virtual int32_t ShowSavingIcon() { return -1; }
    virtual void HideSavingIcon(int32_t id) {}
    // The one camera-only frame, then full stop; and the high pause bits
    // cleared (when any pause bit is set).
    virtual void SetCameraPause() {}
    virtual void ClearHighPause() {}
    // The camera-only frame SetCameraPause asked for has not run yet: until
    // it has, the main thread may still call scripts in the current frame.
    virtual bool IsCameraFramePending() { return false; }
    // Seconds of the application's real-time clock.
    virtual float GetRealTime() { return 0.0f; }
    // A store for the creatures' states; null: none (no "bindata").
    virtual std::unique_ptr<ISaveStateStore> CreateStateStore() { return nullptr; }
    // The "Saving" thread (512 KiB stack, priority level 2); false when it
    // could not be made.
    virtual bool StartThread(QNSys::Handle* handle, uint32_t* threadId, QNSys::ThreadEntry entry, void* argument);
    virtual void Sleep(uint32_t milliseconds) { QNSys::Sleep(milliseconds); }
};

class IUsers;

struct SSaveServices
{
    ISaveConsole* console = nullptr;
    ISaveInput* input = nullptr;
    ISaveApplication* application = nullptr;
    ISaveScripts* scripts = nullptr;
    ISaveGame* game = nullptr;
    // The user service; null: the local one's answers (CUsersGeneric).
    IUsers* users = nullptr;

    // The record with every null member replaced by the neutral default.
    SSaveServices Resolved() const;
};
