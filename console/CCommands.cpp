/*
 * Binds command words to handlers and runs tokenised command lines against those bindings. A line
 * goes through Tokenise into numbered commands, and each of them passes the length check, the word
 * lookup and the mode check before its handler gets the words. The first step that refuses leaves
 * its message in the result and stops the line.
 */
#include "console/CCommands.h"

CCommands& CCommands::Global()
{
    static CCommands commands;
    return commands;
}

bool CCommands::Register(const String& word, CommandHandler handler, int32_t modeMask)
{
    if (!handler)
        return false;
    // Insert also yields the entry of a word already in the map, so a set handler marks the word
    // as bound. Null handlers are refused before this, or the word would gain an entry that looks
    // free.
    CRegisteredFunction& entry = m_functions.Insert(word).value->value;
    if (entry.handler)
        return false;
    entry.handler = handler;
    entry.modeMask = modeMask;
    return true;
}

bool CCommands::UnregisterHandler(CommandHandler handler)
{
    for (TMap<String, CRegisteredFunction>::Iterator it(m_functions); !it.AtEnd(); it.Next())
        if (it->value.handler == handler)
            m_functions.Remove(it->key);
    return true;
}

const CCommands::CRegisteredFunction* CCommands::Find(const String& word) const
{
    TConstKeyPair<String, CRegisteredFunction>* entry = m_functions.Find(word);
    return entry ? &entry->value : nullptr;
}

bool CCommands::Dispatch(const CCommands& registry, int32_t mode, const TDynArray<String>& words, SCommandResult& out)
{
    if (words.Count() == 0)
    {
        out.message = String("Parse error");
        return false;
    }
    const CRegisteredFunction* function = registry.Find(words[0]);
    if (!function)
    {
        out.message = String("Unknown function: ") + words[0];
        return false;
    }
    if (function->modeMask & mode)
        return function->handler(mode, words, out);
    out.message = String(mode == COMMAND_EXECUTE ? "Unsupported call mode: Execute" : "Unsupported call mode: Help");
    return false;
}

bool CCommands::DispatchCommand(const CCommands& registry, int32_t mode, const CParsedLine& line, int32_t index,
                                SCommandResult& out)
{
    if (index == line.overlongCommand)
    {
        out.message = String("Word too long: more than 4095 characters");
        return false;
    }
    TConstKeyPair<int32_t, TDynArray<String>>* command = line.commands.Find(index);
    // A command index without an entry runs as a command with no words, which Dispatch answers
    // with "Parse error".
    static const TDynArray<String> none;
    return Dispatch(registry, mode, command ? command->value : none, out);
}

bool CCommands::ExecuteLine(const String& line, int32_t mode, SCommandResult* failure)
{
    if (line.IsEmpty())
        return false;
    CParsedLine parsed;
    Tokenise(line, parsed);
    for (TMap<int32_t, TDynArray<String>>::Iterator it(parsed.commands); !it.AtEnd(); it.Next())
    {
        SCommandResult result;
        // For "a;" the tokeniser makes command 1 without words, so a runs first and the line then
        // fails.
        if (!DispatchCommand(*this, mode, parsed, it->key, result))
        {
            if (failure != nullptr)
                *failure = result;
            return false;
        }
    }
    return true;
}
