/*
 * Splits a command line into commands and words, and writes a single word in a form that splits
 * back to the same bytes. Tokenise makes one pass with a quote state and a fixed buffer, and a
 * separator turns the buffer into a word. QuoteWord relies on the same escape and length rules, so
 * a change to one needs a matching change to the other.
 */
#include "console/CCommands.h"

#include <string>

namespace
{
enum EQuote
{
    QUOTE_NONE,
    QUOTE_DOUBLE,
    QUOTE_SINGLE,
};

TDynArray<String>& Command(CCommands::CParsedLine& out, int32_t index)
{
    return out.commands.Insert(index).value->value;
}

// The word of buffer[0, length) with \" turned into " and \' into '.
String FinishWord(char* buffer, int32_t length)
{
    // Compacts in place, which works because kept never passes k. Only a backslash directly before
    // a quote goes: \\" becomes \".
    int32_t kept = 0;
    for (int32_t k = 0; k < length; ++k)
    {
        if (buffer[k] == '\\' && k + 1 < length && (buffer[k + 1] == '"' || buffer[k + 1] == '\''))
            continue;
        buffer[kept++] = buffer[k];
    }
    return String(buffer, kept);
}

bool BlanksOnly(const char* text, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    return true;
}
}

void CCommands::Tokenise(const String& line, CParsedLine& out)
{
    out.commands.Clear();
    out.overlongCommand = -1;
    const char* text = line.GetText();
    const int32_t length = line.Length();
    if (BlanksOnly(text, length))
        return;

    // Holds the word as it stands before FinishWord, so \" counts as two bytes toward the limit.
    char buffer[kMaxWordLength + 1];
    int32_t fill = 0;
    int32_t command = 0;
    EQuote quote = QUOTE_NONE;
    // Position length stands for the end of the line.
    for (int32_t i = 0; i <= length; ++i)
    {
        const char c = i < length ? text[i] : '\0';
        // Looks back a single byte, so the second of two backslashes still escapes what follows.
        const bool escaped = i > 0 && text[i - 1] == '\\';
        // Must be read before the end of the line acts as a separator below and resets quote.
        if (i == length)
            out.openQuote = quote != QUOTE_NONE;
        bool separator;
        if (i == length)
            separator = true;
        else if (escaped)
            separator = false;
        else if (quote == QUOTE_NONE)
            separator = c == ';' || c == ' ' || c == '\t';
        else if (quote == QUOTE_DOUBLE)
            separator = c == '"';
        else
            separator = c == '\'';

        if (separator)
        {
            // Closing an empty "" leaves fill at 0, so it needs its own test to yield a word; ''
            // yields none.
            const bool emptyDoubleQuotes = c == '"' && i > 0 && text[i - 1] == '"';
            if (fill > 0 || emptyDoubleQuotes)
            {
                Command(out, command).PushBack(FinishWord(buffer, fill));
                fill = 0;
            }
            // For "a " the end is at i = 2, right after a blank, so the words are a and an empty
            // one.
            if ((i == length || c == ';') && i >= 2 && text[i - 1] == ' ')
                Command(out, command).PushBack(String());
            if (c == ';' && i < length)
                Command(out, ++command);
            quote = QUOTE_NONE;
        }
        else if (c == '"' && quote == QUOTE_NONE && !escaped)
            quote = QUOTE_DOUBLE;
        else if (c == '\'' && quote == QUOTE_NONE && !escaped)
            quote = QUOTE_SINGLE;
        else if (fill < kMaxWordLength)
            buffer[fill++] = c;
        else if (out.overlongCommand < 0)
            out.overlongCommand = command;
    }
}

bool CCommands::QuoteWord(const String& word, bool last, std::string& quoted)
{
    const char* text = word.GetText();
    const int32_t length = word.Length();
    const bool endsInBackslash = length > 0 && text[length - 1] == '\\';
    if (endsInBackslash && !last)
        return false;
    // Tokenise counts the form's bytes between the quotes against the limit.
    int32_t formLength = length;
    for (int32_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            return false;
        // Each added backslash counts: a"b has 3 bytes but needs 4 between the quotes.
        if (c == '"' || (c == '\'' && i > 0 && text[i - 1] == '\\'))
            ++formLength;
    }
    if (formLength > kMaxWordLength)
        return false;
    quoted.reserve(quoted.size() + size_t(formLength) + 2);
    quoted += '"';
    for (int32_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        // Tokenise drops the backslash of every \" and \' in a word.
        if (c == '"' || (c == '\'' && i > 0 && text[i - 1] == '\\'))
            quoted += '\\';
        quoted += c;
    }
    // A closing quote after a backslash would be read as part of the word.
    if (!endsInBackslash)
        quoted += '"';
    return true;
}
