/*
 * Reads a set of language files and writes their strings into the owner's table. LoadUniFile takes
 * names from a queue, opens each file and hands it to Parse, whose commands either set keys or
 * push further names onto the same queue; the load ends when the queue is empty. Below that,
 * characters flow from the reader through a fixed window (Refill, NextChar) into NextToken, which
 * leaves a token's text in m_token. That buffer is cleared by the next token, so text is copied
 * out before reading on.
 */
#include "filesystem/localisation/UniFileParser.h"

#include "core/MessageSink.h"

#include "core/AVLtree.h"
#include "filesystem/localisation/ILocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/UniCharClass.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace
{
// Counted in characters, so one refill asks the reader for 8192 bytes.
constexpr uint32_t kWindowChars = 4096;
constexpr char16_t kByteOrderMark = 0xFEFF;

struct SCommandName
{
    const char16_t* name;
    CUniFileParser::ECommand command;
};

// Names are compared whole and with case, so "ReadFile" does not match the start of
// "ReadFileConditional".
constexpr SCommandName kCommands[] = {
    {u"ReadFile", CUniFileParser::ECommand::ReadFile},
    {u"ReadFileConditional", CUniFileParser::ECommand::ReadFileConditional},
    {u"AddString", CUniFileParser::ECommand::AddString},
    {u"AddStringTable", CUniFileParser::ECommand::AddStringTable},
};
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == 4, "the file language has four commands");

bool SameText(const char16_t* name, const TDynArray<char16_t>& token)
{
    return std::u16string_view(name) == std::u16string_view(token.Data(), token.Count());
}
} // namespace

CUniFileParser::CUniFileParser(CLocalization& owner) : m_owner(owner)
{
    m_window.Reserve(kWindowChars);
}

CUniFileParser::~CUniFileParser()
{
    // Every slot holds a constructed String, queued or not, so the whole capacity is destroyed and
    // not just m_queueCount entries.
    for (uint32_t i = 0; i < m_queueCapacity; ++i)
        m_queue[i].~String();
    MemFree(m_queue);
}

String CUniFileParser::MakeFilePath(const String& name)
{
    String path = String("data\\localisation_unicode\\") + name + ".uni";
    path.ReplaceAll(String("/"), String("\\"));
    return path;
}

void CUniFileParser::PushFile(const String& name)
{
    if (m_queueCount == m_queueCapacity)
    {
        // Capacities run 0, 2, 6, 14; the + 2 is what gets the first allocation off zero.
        const uint32_t capacity = m_queueCapacity * 2 + 2;
        auto* grown = static_cast<String*>(MemAllocTagged(sizeof(String) * capacity, MEMTAG_DYNARRAY));
        // The slots are constructed in place first, because the copies below and later pushes
        // assign to them.
        for (uint32_t i = 0; i < capacity; ++i)
            new (grown + i) String();
        // Copying in queue order straightens a wrapped ring: with capacity 2, head 1 and two
        // names, old slots 1 and 0 land in 0 and 1, so the head can restart at 0 and the tail at
        // the count.
        for (uint32_t i = 0; i < m_queueCount; ++i)
            grown[i] = m_queue[(m_queueHead + i) % m_queueCapacity];
        for (uint32_t i = 0; i < m_queueCapacity; ++i)
            m_queue[i].~String();
        MemFree(m_queue);
        m_queue = grown;
        m_queueCapacity = capacity;
        m_queueHead = 0;
        m_queueTail = m_queueCount;
    }
    m_queue[m_queueTail] = name;
    m_queueTail = (m_queueTail + 1) % m_queueCapacity;
    ++m_queueCount;
}

// Needs a queue that is not empty, which the loop condition in LoadUniFile ensures.
String CUniFileParser::PopFile()
{
    String name = m_queue[m_queueHead];
    // Drops the name but leaves a live String, which PushFile can assign to and the destructor can
    // destroy.
    m_queue[m_queueHead] = String();
    m_queueHead = (m_queueHead + 1) % m_queueCapacity;
    --m_queueCount;
    return name;
}

// A file that fails only turns the result false; the queue is still drained, so the next load
// starts with an empty one. The set of paths lives for one load, so a later load may read the same
// files again.
bool CUniFileParser::LoadUniFile(const String& rootName, const ILocalizationFiles& files)
{
    PushFile(rootName);
    bool result = true;
    // Paths read in this load, lower-cased as the file system compares them.
    TSet<String> read;
    while (m_queueCount > 0)
    {
        const String path = MakeFilePath(PopFile());
        // The finished path is the key, so names that differ only in case or in "/" against "\"
        // count as one file. It goes in before the open, so a file that does not open is not tried
        // twice either.
        if (!read.Insert(path.ToLower()).existed)
        {
            std::unique_ptr<IByteReader> reader = files.OpenRead(path);
            if (!reader)
            {
                result = false;
                continue;
            }
            uint8_t mark[2] = {0, 0};
            const uint32_t got = reader->Read(mark, 2);
            // Low byte first: FF FE gives 0xFF | (0xFE << 8) = 0xFEFF. With fewer than two bytes
            // the value is 0, which the test below refuses.
            const char16_t value = got == 2 ? char16_t(mark[0] | (mark[1] << 8)) : 0;
            if (value != kByteOrderMark)
            {
                ReportRefusedFile("Language table", path.GetText(), "%s",
                                  got == 0 ? "the file is empty" : "no UTF-16 byte-order mark");
                result = false;
            }
            else if (!Parse(*reader))
            {
                ReportRefusedFile("Language table", path.GetText(), "%s",
                                  "damaged (it does not read as a language table); the entries before the damage "
                                  "are kept");
                result = false;
            }
            else if (m_commandsRun == 0)
            {
                // It reads without error, so the load stands, but the game
                // would show every text as missing without a word of why.
                ReportRefusedFile("Language table", path.GetText(), "%s",
                                  "it holds no entries, only blanks and comments (is it cut short?)");
            }
        }
    }
    return result;
}

void CUniFileParser::Refill()
{
    m_window.Resize(kWindowChars);
    const uint32_t bytes = m_reader ? m_reader->Read(m_window.Data(), kWindowChars * 2) : 0;
    // Shrinks the window to what arrived, dropping an odd last byte: 7 bytes give 3 characters. A
    // window left empty marks the end of input.
    m_window.Resize(bytes / 2);
    m_position = 0;
    m_endOfInput = m_window.Empty();
}

// Refills as soon as the last character is taken, not on the next call. So m_endOfInput already
// tells whether another character follows, and while it is false PeekChar can look at that
// character even across a window boundary. Callers test m_endOfInput first.
char16_t CUniFileParser::NextChar()
{
    const char16_t c = m_window[m_position++];
    if (m_position >= m_window.Count())
        Refill();
    return c;
}

bool CUniFileParser::Parse(IByteReader& reader)
{
    m_reader = &reader;
    m_commandsRun = 0;
    Refill();
    bool ok = true;
    while (ok && !m_endOfInput)
    {
        const ECommand command = ReadCommandName();
        if (command == ECommand::End)
            break;
        // Counted before its arguments are read, so a command that then fails counts as well.
        ++m_commandsRun;
        switch (command)
        {
        case ECommand::ReadFile:
        {
            EToken kind;
            // The chain stops at the first wrong token, so kind is looked at only after NextToken
            // has set it.
            ok = Expect(EToken::Open) && NextToken(kind) && kind == EToken::String && !m_token.Empty();
            // Copied now, because reading the closing bracket clears m_token.
            const String name = ok ? TokenAsString() : String();
            ok = ok && Expect(EToken::Close);
            if (ok)
                PushFile(name);
            break;
        }
        case ECommand::ReadFileConditional:
        {
            EToken kind;
            ok = Expect(EToken::Open) && NextToken(kind) && kind == EToken::String;
            const String condition = ok ? TokenAsString() : String();
            // The condition may be an empty string, the file name may not.
            ok = ok && Expect(EToken::Comma) && NextToken(kind) && kind == EToken::String && !m_token.Empty();
            const String name = ok ? TokenAsString() : String();
            ok = ok && Expect(EToken::Close);
            // A condition that does not hold is no error: the command has been checked in full and
            // its file is simply not queued.
            if (ok && ConditionHolds(condition))
                PushFile(name);
            break;
        }
        case ECommand::AddString:
        {
            String key;
            EToken kind;
            ok = Expect(EToken::Open) && ReadKey(key) && NextToken(kind);
            // The comma is optional: AddString(Key "x") and AddString(Key, "x") set the same text.
            if (ok && kind == EToken::Comma)
                ok = NextToken(kind);
            ok = ok && kind == EToken::String;
            const UniString text = ok ? TokenAsUniString() : UniString();
            ok = ok && Expect(EToken::Close);
            // The key is written only once the closing bracket has been read, so a command broken
            // off earlier leaves the table as it was.
            if (ok)
                m_owner.SetString(key, text);
            break;
        }
        case ECommand::AddStringTable:
            ok = ReadStringTable();
            break;
        default:
            ok = false;
            break;
        }
    }
    // The reader belongs to the caller, so the pointer is not kept beyond this call.
    m_reader = nullptr;
    m_endOfInput = true;
    return ok;
}

// Skips semicolons wherever a command may start, so doubled or trailing ones do no harm. End of
// input here is the normal end of a file; any token other than a known command name is an error.
CUniFileParser::ECommand CUniFileParser::ReadCommandName()
{
    for (;;)
    {
        EToken kind;
        if (!NextToken(kind))
            return ECommand::Error;
        if (kind == EToken::Semicolon)
            continue;
        if (kind == EToken::End)
            return ECommand::End;
        if (kind != EToken::Identifier)
            return ECommand::Error;
        for (const SCommandName& entry : kCommands)
            if (SameText(entry.name, m_token))
                return entry.command;
        return ECommand::Error;
    }
}

// At the top of each turn kind holds a token already read, either the next key or the closing
// bracket. Entries are written one by one, so an error further on leaves the earlier ones set.
bool CUniFileParser::ReadStringTable()
{
    EToken kind;
    if (!Expect(EToken::Open) || !NextToken(kind))
        return false;
    for (;;)
    {
        if (kind == EToken::Close)
            return true;
        if (kind != EToken::Identifier)
            return false;
        const String key = TokenAsString();
        if (key.IsEmpty() || !Expect(EToken::Equals) || !NextToken(kind) || kind != EToken::String)
            return false;
        m_owner.SetString(key, TokenAsUniString());
        if (!NextToken(kind))
            return false;
        // A comma after the last entry is accepted too: in (A = "x",) the token after the comma is
        // ")", which ends the loop on the next turn.
        if (kind == EToken::Comma && !NextToken(kind))
            return false;
    }
}

bool CUniFileParser::ReadKey(String& key)
{
    EToken kind;
    if (!NextToken(kind) || kind != EToken::Identifier)
        return false;
    key = TokenAsString();
    return !key.IsEmpty();
}

// Meant for tokens that their kind describes completely. Identifier and String are refused even
// when asked for; callers read those through NextToken and then use the text in m_token.
bool CUniFileParser::Expect(EToken expected)
{
    EToken kind;
    return NextToken(kind) && kind == expected && kind != EToken::Identifier && kind != EToken::String;
}

// False means text that forms no token. The end of input is not a failure here but the kind End,
// which callers expecting something else refuse.
bool CUniFileParser::NextToken(EToken& kind)
{
    m_token.Clear();
    for (;;)
    {
        if (m_endOfInput)
        {
            kind = EToken::End;
            return true;
        }
        const char16_t c = NextChar();
        if (IsUniSpace(c))
            continue;
        // A name starts with a letter; digits, "-" and "_" count only from the second character
        // on.
        if (IsUniLetter(c))
        {
            m_token.PushBack(c);
            while (!m_endOfInput)
            {
                // Looks before taking, so the character that ends the name stays for the next
                // token: Key= gives Key, then "=".
                const char16_t next = PeekChar();
                if (!IsUniLetter(next) && !IsUniDigit(next) && next != u'-' && next != u'_')
                    break;
                m_token.PushBack(NextChar());
            }
            kind = EToken::Identifier;
            return true;
        }
        switch (c)
        {
        case u'(':
            kind = EToken::Open;
            return true;
        case u')':
            kind = EToken::Close;
            return true;
        case u',':
            kind = EToken::Comma;
            return true;
        case u';':
            kind = EToken::Semicolon;
            return true;
        case u'=':
            kind = EToken::Equals;
            return true;
        case u'"':
            for (;;)
            {
                if (m_endOfInput)
                {
                    // A string cut off by the end of input comes out as End with its partial text
                    // dropped, never as a String.
                    m_token.Clear();
                    kind = EToken::End;
                    return true;
                }
                char16_t s = NextChar();
                if (s == u'"')
                    break;
                if (s == u'\\')
                {
                    if (m_endOfInput)
                    {
                        m_token.Clear();
                        kind = EToken::End;
                        return true;
                    }
                    // Taken here, an escaped quote does not reach the test that closes the string.
                    // Escapes other than the four below fail the token.
                    const char16_t escaped = NextChar();
                    if (escaped == u'"' || escaped == u'\\')
                        s = escaped;
                    else if (escaped == u'n')
                        s = u'\n';
                    else if (escaped == u't')
                        s = u'\t';
                    else
                        return false;
                }
                else if (s == u'\n')
                {
                    s = u' ';
                }
                m_token.PushBack(s);
            }
            kind = EToken::String;
            return true;
        case u'@':
            if (m_endOfInput || PeekChar() != u'"')
                return false;
            NextChar();
            for (;;)
            {
                if (m_endOfInput)
                    return false;
                const char16_t s = NextChar();
                // Of two quotes in a row one is stored and the string goes on: @"a""b" gives a"b.
                // Backslashes and line feeds are kept as they stand.
                if (s == u'"')
                {
                    if (m_endOfInput || PeekChar() != u'"')
                        break;
                    NextChar();
                }
                m_token.PushBack(s);
            }
            kind = EToken::String;
            return true;
        case u'/':
        {
            if (m_endOfInput)
                return false;
            const char16_t second = NextChar();
            if (second == u'/')
            {
                while (!m_endOfInput && NextChar() != u'\n')
                {
                }
                continue;
            }
            if (second != u'*')
                return false;
            // A comment that is not closed runs to the end of input, and the next turn then gives
            // End.
            while (!m_endOfInput)
            {
                if (NextChar() == u'*' && !m_endOfInput && PeekChar() == u'/')
                {
                    NextChar();
                    break;
                }
            }
            continue;
        }
        default:
            return false;
        }
    }
}

String CUniFileParser::TokenAsString() const
{
    // The copy supplies the terminator that m_token does not have.
    std::u16string text(m_token.Data(), m_token.Count());
    return String(text.c_str());
}

UniString CUniFileParser::TokenAsUniString() const
{
    return UniString(m_token.Data(), int32_t(m_token.Count()));
}

// An empty condition holds. "demo" and "pad" each follow their own setting, and the forced
// condition can make any name hold, those two included.
bool CUniFileParser::ConditionHolds(const String& condition) const
{
    if (condition.IsEmpty())
        return true;
    const ILocalizationSettings& settings = m_owner.GetSettings();
    if (condition == String("demo") && settings.IsLocConditionDemo())
        return true;
    if (condition == String("pad") && settings.IsLocConditionPad())
        return true;
    const String forced = settings.GetLocForceCondition();
    return !forced.IsEmpty() && forced == condition;
}
