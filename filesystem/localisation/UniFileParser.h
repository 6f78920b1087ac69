#pragma once

// Reader of ".uni" localisation files: UTF-16 little-endian text after the
// byte order mark FF FE, holding a small command language:
//   ReadFile("name")                     queue a file of the set
//   ReadFileConditional("cond", "name")  queue it when the condition holds
//   AddString(Key [,] "text")            set one key
//   AddStringTable(Key = "text" [,] ...) set several keys
// Commands may be separated by ';'. Strings are quoted ("\"", "\\", "\n",
// "\t" escapes; a line feed inside stands for a blank) or verbatim (@"...",
// a doubled quote for one quote). "//" and "/* */" comments are skipped.
// File names are relative to "data\localisation_unicode\" and carry no
// extension. Files are read first in, first out, so a file queued later
// overwrites the keys of those read before it; a file already read in this
// load is not read again (a set whose files name each other in a cycle
// ends). An error ends its file only: the load goes on with the next queued
// file and reports failure at the end.

#include "core/DynArray.h"
#include "core/IByteReader.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>
#include <memory>

class CLocalization;
class ILocalizationFiles;

class CUniFileParser
{
public:
    enum class EToken
    {
        Open,
        Close,
        Comma,
        Semicolon,
        Equals,
        Identifier,
        String,
        End,
    };

    enum class ECommand
    {
        ReadFile,
        ReadFileConditional,
        AddString,
        AddStringTable,
        End,
        Error,
    };

    // Writes the keys it reads into owner's table; owner outlives the parser.
    explicit CUniFileParser(CLocalization& owner);
    ~CUniFileParser();
    CUniFileParser(const CUniFileParser&) = delete;
    CUniFileParser& operator=(const CUniFileParser&) = delete;

    // Reads the root file and every file queued while reading, in queue
    // order, opening them through files. True when every one was opened,
    // began with the byte order mark and parsed without error.
    bool LoadUniFile(const String& rootName, const ILocalizationFiles& files);

    // Runs the commands of reader (positioned after the byte order mark) to
    // its end; false at the first error, after which nothing more runs.
    bool Parse(IByteReader& reader);

    // Commands the last Parse ran: 0 for a file of only blanks and comments,
    // which is how a table cut short before its first entry reads.
    uint32_t CommandsRun() const { return m_commandsRun; }

    // The path a file name opens: "data\localisation_unicode\" + name +
    // ".uni" with every "/" turned into "\".
    static String MakeFilePath(const String& name);

private:
    ECommand ReadCommandName();
    bool ReadStringTable();
    bool ReadKey(String& key);
    bool Expect(EToken kind);
    bool NextToken(EToken& kind);
    char16_t NextChar();
    char16_t PeekChar() const { return m_window[m_position]; }
    void Refill();
    bool ConditionHolds(const String& condition) const;
    void PushFile(const String& name);
    String PopFile();
    String TokenAsString() const;
    UniString TokenAsUniString() const;

    IByteReader* m_reader = nullptr;
    TDynArray<char16_t> m_window;
    uint16_t m_position = 0;
    bool m_endOfInput = true;
    uint32_t m_commandsRun = 0;
    CLocalization& m_owner;
    TDynArray<char16_t> m_token;
    // Ring buffer of the file names waiting to be read.
    String* m_queue = nullptr;
    uint32_t m_queueCapacity = 0;
    uint32_t m_queueCount = 0;
    uint32_t m_queueHead = 0;
    uint32_t m_queueTail = 0;
};
