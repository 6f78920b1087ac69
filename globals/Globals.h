#pragma once

// The program's one ordered list of globals: every constant group and single
// instance of `corv` that needs no constructor arguments is built from it,
// row by row, as the first statement of the program's entry, and released
// in reverse order at exit, on every exit path (a return from main and
// exit() alike: the entry registers TeardownGlobals with std::atexit right
// after BuildGlobals).
//
// The rows keep the group order of the program's start-up: the start-up
// group (intern tables, empty strings, core constants, current folder, file
// system, localisation, error system, event bus, path finding, script host),
// the script symbols, the event names and engine singletons with the first
// command names, the rest of the command names with the system commands'
// registration and the variable map, the console variables, the UI and 2D
// animation group, the last engine group, the physics kit's registrations,
// and last the handle lock, the empty handle and the random seed.
//
// Kinds of row:
// - constant groups, single instances, ready-made objects, start-up steps,
//   the script symbols: built and released here (each by the subsystem that
//   owns its storage);
// - ProgramLocal: an object the program's entry makes as an ordered local
//   with its arguments (the application object, the file system, the
//   resource managers ...): the row keeps its place in the order and builds
//   nothing;
// - Reserved: the place of a subsystem that has not landed (save and users,
//   UI, 2D animation, menus ...), which fills its row when it lands;
// - ConsoleVariables: the variable definitions, namespace-scope objects of
//   the console's generated tables (none of them names a system command).
//
// Objects made on first use after BuildGlobals (function-local statics) are
// destroyed by the runtime before TeardownGlobals runs, most recent first.
// No row starts a thread, opens a window, touches a device or reads a data
// file. Main thread only.

#include <cstdint>

enum class EGlobalKind : uint8_t
{
    StringConstants,
    UniStringConstants,
    SingleInstance,
    ReadyMade,
    StartupStep,
    ScriptSymbols,
    ConsoleVariables,
    ProgramLocal,
    Reserved,
};

struct SGlobalRow
{
    const char* name;
    EGlobalKind kind;
    void (*build)();    // null: nothing to build
    void (*release)();  // null: nothing to release
};

// The rows, in build order.
uint32_t GetGlobalRowCount();
const SGlobalRow& GetGlobalRow(uint32_t index);
// The row of that name, or -1.
int32_t FindGlobalRow(const char* name);
const char* GetGlobalKindName(EGlobalKind kind);

// Runs every row's build in order; nothing when built already.
void BuildGlobals();
// Runs every row's release in reverse order; nothing when not built. After
// it the list may be built again (the benchmark does).
void TeardownGlobals();
// Rows the last BuildGlobals ran (all of them once built; 0 before).
uint32_t GetGlobalsBuiltCount();
bool AreGlobalsBuilt();

// The recording hook of the list's check: called with every row as its
// build has run and as its release is about to run. Null: none.
enum class EGlobalEvent : uint8_t
{
    Built,
    Released,
};
using GlobalsRecorder = void (*)(uint32_t row, EGlobalEvent event);
void SetGlobalsRecorder(GlobalsRecorder recorder);
