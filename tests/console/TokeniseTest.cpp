/*
 * Pins down how a line is split into commands and words, including quotes, escapes and words too
 * long for the buffer. Parse runs the tokeniser and copies its result into standard containers, so
 * expectations can be written as nested braces and compared whole. Keys are command positions, so
 * a missing key and a key with no words are different results.
 */
#include "console/CCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
typedef std::map<int, std::vector<std::string>> Commands;

Commands Parse(const std::string& line, int* overlong = nullptr)
{
    CCommands::CParsedLine parsed;
    CCommands::Tokenise(String(line.c_str(), int32_t(line.size())), parsed);
    Commands out;
    for (TMap<int32_t, TDynArray<String>>::Iterator it(parsed.commands); !it.AtEnd(); it.Next())
    {
        std::vector<std::string>& words = out[it->key];
        for (const String& word : it->value)
            words.emplace_back(word.GetText(), size_t(word.Length()));
    }
    if (overlong)
        *overlong = parsed.overlongCommand;
    return out;
}

struct TokeniseCase
{
    const char* line;
    Commands expected;
};

// The less obvious rules: a blank before a semicolon or the line's end adds an empty word, so "set
// x " has three. Empty double quotes give an empty word, but empty single quotes give none. A
// leading semicolon leaves key 0 out, while a trailing one adds a command without words.
const TokeniseCase kCases[] = {
    {"", {}},
    {"   ", {}},
    {" \t ", {}},
    {"quit", {{0, {"quit"}}}},
    {"  spaced   out  words", {{0, {"spaced", "out", "words"}}}},
    {"a\tb", {{0, {"a", "b"}}}},
    {"bind k \"+attack;+use\"", {{0, {"bind", "k", "+attack;+use"}}}},
    {"a\\ b", {{0, {"a\\ b"}}}},
    {"say \"x \\\"y\\\" z\"", {{0, {"say", "x \"y\" z"}}}},
    {"\\\"a", {{0, {"\"a"}}}},
    {"a\\;b", {{0, {"a\\;b"}}}},
    {"a\\'b", {{0, {"a'b"}}}},
    {"ab\"c d\"", {{0, {"abc d"}}}},
    {"\"ab\"cd", {{0, {"ab", "cd"}}}},
    {"say 'a \"b\" c'", {{0, {"say", "a \"b\" c"}}}},
    {"'a\\'b' c", {{0, {"a'b", "c"}}}},
    {"'a;b' \"\"", {{0, {"a;b", ""}}}},
    {"it's here", {{0, {"its here"}}}},
    {"say \"unterminated; x", {{0, {"say", "unterminated; x"}}}},
    {"\"\"", {{0, {""}}}},
    {"''", {}},
    {"set x \"\"", {{0, {"set", "x", ""}}}},
    {"quit;", {{0, {"quit"}}, {1, {}}}},
    {";quit", {{1, {"quit"}}}},
    {"a;;b", {{0, {"a"}}, {1, {}}, {2, {"b"}}}},
    {"a;b c;d", {{0, {"a"}}, {1, {"b", "c"}}, {2, {"d"}}}},
    {"name ;next", {{0, {"name", ""}}, {1, {"next"}}}},
    {"a ;", {{0, {"a", ""}}, {1, {}}}},
    {"set x ", {{0, {"set", "x", ""}}}},
    {"x  y", {{0, {"x", "y"}}}},
    {" a", {{0, {"a"}}}},
};

TEST(Tokenise, Table)
{
    for (const TokeniseCase& c : kCases)
        EXPECT_EQ(Parse(c.line), c.expected) << "line: [" << c.line << "]";
}

TEST(Tokenise, WordsUpToTheBufferAreKept)
{
    std::string longest(CCommands::kMaxWordLength, 'x');
    int overlong = 0;
    Commands parsed = Parse("echo " + longest + " tail", &overlong);
    // Parse overwrites the 0, and -1 means that no command had an overlong word.
    EXPECT_EQ(overlong, -1);
    ASSERT_EQ(parsed[0].size(), 3u);
    EXPECT_EQ(parsed[0][1], longest);
}

TEST(Tokenise, OverlongWordIsCutAndMarksItsCommand)
{
    std::string huge(CCommands::kMaxWordLength + 1000, 'y');
    int overlong = 0;
    Commands parsed = Parse("first; echo " + huge + "; third", &overlong);
    EXPECT_EQ(overlong, 1);
    // The surplus 1000 characters are dropped and do not become another word; the commands after
    // it still parse.
    ASSERT_EQ(parsed[1].size(), 2u);
    EXPECT_EQ(parsed[1][1].size(), size_t(CCommands::kMaxWordLength));
    EXPECT_EQ(parsed[2], std::vector<std::string>{"third"});
}
}
