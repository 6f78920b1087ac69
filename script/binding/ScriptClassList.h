#pragma once

// The engine types that become script classes, as data: the registration
// order of the script classes (each base before the classes derived from
// it) with their engine types, bases and constructors, and the engine
// classes that scripts hand back to the engine by instance lookup. The
// registration of the script API follows these lists.

#include <cstddef>

enum class EScriptConstructor
{
    None,              // defined without a constructor
    Kept,              // the default constructor stays
    ReplacedByNative,  // replaced by a native without argument check
    ReplacedByStatic,  // replaced by a bound static function
    ReplacedByClosure, // replaced by a closure the registration builds
};

struct SScriptClassEntry
{
    const char* scriptName;
    const char* engineType;
    const char* baseScriptName;  // null: no script base
    EScriptConstructor constructor;
};

struct SScriptLookupEntry
{
    const char* engineType;
    const char* scriptName;  // the class whose type record the lookup uses
};

constexpr size_t kScriptClassCount = 79;
constexpr size_t kScriptLookupCount = 44;

extern const SScriptClassEntry kScriptClasses[kScriptClassCount];
extern const SScriptLookupEntry kScriptLookups[kScriptLookupCount];

// The entry of a script class, or null.
const SScriptClassEntry* FindScriptClass(const char* scriptName);
// True when derived is base or registered below it (through its bases).
bool IsScriptClassBelow(const char* derived, const char* base);
