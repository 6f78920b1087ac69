#pragma once

// A named group of interned string constants (String or UniString), built
// from a fixed text list by the program's start-up list (globals/) and
// released by it at exit, in reverse order. Each group is declared by an
// X-macro list of (identifier, text) rows, which gives the group's enum
// (ending in Count), its texts and its compile-time count; see
// core/CoreStrings.h for the pattern.
//
// Between Build and Release every member holds one reference to the body of
// its text, so handing a member out costs one reference and comparing a
// received name with it compares bodies. Get is valid only while built;
// GetText always. Main thread only (start-up and exit).

#include "core/StaticSlots.h"

#include <cstdint>

template <typename Enum, typename Handle, typename Char>
class TConstantGroup
{
public:
    using Id = Enum;
    static constexpr uint32_t kCount = uint32_t(Enum::Count);
    using Texts = const Char* const[kCount];

    constexpr explicit TConstantGroup(const Texts& texts) : m_texts(texts) {}

    static constexpr uint32_t Count() { return kCount; }

    // Interns every text in list order; nothing when already built.
    void Build()
    {
        m_members.Build([this](uint32_t i) { return Handle(m_texts[i]); });
    }
    // Drops every member's reference, last first; nothing when not built.
    void Release() { m_members.Release(); }
    bool IsBuilt() const { return m_members.IsBuilt(); }

    const Handle& Get(Enum id) const { return m_members.Get(uint32_t(id)); }
    // The member while built, else a handle interned from the text (a reader
    // running without the list, as tests and tools do): one body either way.
    Handle Of(Enum id) const { return IsBuilt() ? Get(id) : Handle(GetText(id)); }
    const Char* GetText(Enum id) const { return m_texts[uint32_t(id)]; }

private:
    const Texts& m_texts;
    TStaticSlots<Handle, kCount> m_members;
};
