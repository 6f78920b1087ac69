#pragma once

// Declaring and defining a constant group (core/ConstantGroup.h) from its
// X-macro list of (identifier, text) rows, so that each owner writes its
// list once:
//
//   #define CORV_FOO_NAMES(X) X(Bar, "bar") X(Baz, "baz")
//   CORV_DECLARE_CONSTANT_GROUP(FooNames, EFooName, String, char, CORV_FOO_NAMES)   // header
//   CORV_DEFINE_CONSTANT_GROUP(FooNames, EFooName, String, char, CORV_FOO_NAMES)    // source
//
// The enum holds the identifiers in list order, then Count.

#include "core/ConstantGroup.h"

#include <cstdint>

#define CORV_CONSTANT_GROUP_ID(id, text) id,
#define CORV_CONSTANT_GROUP_TEXT(id, text) text,

#define CORV_DECLARE_CONSTANT_GROUP(name, Enum, Handle, Char, LIST) \
    enum class Enum : uint16_t                                      \
    {                                                               \
        LIST(CORV_CONSTANT_GROUP_ID) Count                          \
    };                                                              \
    extern TConstantGroup<Enum, Handle, Char> name;

#define CORV_DEFINE_CONSTANT_GROUP(name, Enum, Handle, Char, LIST)         \
    namespace                                                              \
    {                                                                      \
    constexpr const Char* k##name##Texts[] = {LIST(CORV_CONSTANT_GROUP_TEXT)}; \
    }                                                                      \
    constinit TConstantGroup<Enum, Handle, Char> name(k##name##Texts);
