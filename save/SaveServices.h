#pragma once
// What the save system calls beside or above it, each a small interface with
// a neutral default, filled by the program at start-up (tests use the fakes
// in tests/support/). Only the console and the input take part so far; the
// scripts, menus, the saving screenshot, the HUD icon, the application
// state, the clock and the saving thread join with the saving work.

#include "core/AVLtree.h"
#include "core/String.h"

#include <cstdint>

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
};

class ISaveInput
{
public:
    virtual ~ISaveInput() = default;
    // Every non-empty binding line by its key into bindings; when empty is
    // given, the keys of the empty lines into it. Both are filled, not
    // cleared.
    virtual void CollectBindings(SavedBindings& bindings, BindingKeySet* empty) {}
};

struct SSaveServices
{
    ISaveConsole* console = nullptr;
    ISaveInput* input = nullptr;

    // The record with every null member replaced by the neutral default.
    SSaveServices Resolved() const;
};
