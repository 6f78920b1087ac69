#pragma once

// Checks shared by the tests of the constant lists (core/ConstantGroup.h):
// the facts a list's owner states about it (count, first and last text,
// spellings that are easy to "correct", texts that stand twice), and that a
// built group's members are the interned bodies of their texts.

#include "core/String.h"
#include "core/UniString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct SConstantListFacts
{
    const char* label;
    uint32_t count;
    const char* first;
    const char* last;
    // Texts that must be in the list exactly as written.
    std::vector<const char*> spellings;
    // Texts allowed to stand twice (every other text stands once).
    std::vector<const char*> twice;
};

// The texts of a group in list order, narrowed (the wide lists hold ASCII,
// apart from the one-unit markers, which come out as their code).
template <typename Group>
std::vector<std::string> ConstantListTexts(const Group& group)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < group.Count(); ++i)
    {
        std::string text;
        for (auto* c = group.GetText(typename Group::Id(i)); *c != 0; ++c)
            text += char(*c);
        texts.push_back(text);
    }
    return texts;
}

template <typename Group>
void ExpectConstantListFacts(const Group& group, const SConstantListFacts& facts)
{
    SCOPED_TRACE(facts.label);
    const std::vector<std::string> texts = ConstantListTexts(group);
    ASSERT_EQ(texts.size(), facts.count);
    EXPECT_EQ(texts.front(), facts.first);
    EXPECT_EQ(texts.back(), facts.last);
    std::map<std::string, int> seen;
    for (const std::string& text : texts)
        ++seen[text];
    for (const char* spelling : facts.spellings)
        EXPECT_EQ(seen.count(spelling), 1u) << "\"" << spelling << "\"";
    for (const auto& [text, times] : seen)
    {
        bool allowed = false;
        for (const char* twice : facts.twice)
            allowed = allowed || text == twice;
        EXPECT_EQ(times, allowed ? 2 : 1) << "\"" << text << "\"";
    }
}

// Builds the group, checks every member holds the interned body of its text
// (a reader interning the text on its own gets the same body), releases it.
template <typename Group>
void ExpectConstantGroupSharesBodies(Group& group)
{
    const bool wasBuilt = group.IsBuilt();
    group.Build();
    for (uint32_t i = 0; i < group.Count(); ++i)
    {
        const auto id = typename Group::Id(i);
        using Char = std::remove_cv_t<std::remove_pointer_t<decltype(group.GetText(id))>>;
        if constexpr (std::is_same_v<Char, char>)
            EXPECT_EQ(group.Get(id).GetText(), String(group.GetText(id)).GetText()) << group.GetText(id);
        else
            EXPECT_EQ(group.Get(id).GetText(), UniString(group.GetText(id)).GetText()) << i;
    }
    if (!wasBuilt)
        group.Release();
}

// Whether the group holds wide texts (UniString members).
template <typename Group>
constexpr bool IsWideConstantGroup()
{
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<Group&>().GetText(typename Group::Id(0)))>>;
    return std::is_same_v<Char, char16_t>;
}
