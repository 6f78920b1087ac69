/*
 * Answers both commands of a variable, finding it by name at each call. The checks run in a fixed
 * order: lookup, display, argument count, read-only, change; so a read-only variable can still be
 * shown. Results travel back in the message, while the not-a-number warning goes straight to the
 * message sink.
 */
#include "console/CVarCommandHandler.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/MessageSink.h"
#include "core/StringBuffer.h"

#include <cstdlib>

#include <cstring>

namespace
{
void AppendString(CStringBuffer& text, const String& piece) { text.Append(piece.GetText(), piece.Length()); }

String Describe(const CVar& variable)
{
    const CVarDescriptor& descriptor = variable.GetDescriptor();
    CStringBuffer text;
    AppendString(text, String(descriptor.description));
    text.Append("\n");
    AppendString(text, variable.GetName());
    text.Append(" = \"");
    AppendString(text, variable.GetString());
    text.Append("\"\n");
    AppendString(text, String(descriptor.GetTypeDescription()));
    text.Append("\ndefault = \"");
    AppendString(text, variable.GetDefault());
    text.Append("\"");
    return String(text);
}

// A number variable set from text where no number begins: the variable
// takes what its setter makes of it (0), and the console says so once.
void WarnWhenNotANumber(const CVar& variable, const String& text)
{
    if (variable.GetType() != CVT_INT && variable.GetType() != CVT_FLOAT)
        return;
    const char* start = text.GetText();
    char* end = nullptr;
    // strtod leaves end at start only when it read no number: "abc" or an empty text warns, while
    // "12abc" reads as 12 and does not.
    std::strtod(start, &end);
    if (end != start)
        return;
    ReportMessage("%s: \"%s\" is not a number; the value is now \"%s\"", variable.GetName().GetText(), start,
                  variable.GetString().GetText());
}
}

bool CVarCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    if (args.Count() == 0)
        return false;
    const String& word = args[0];
    // sizeof counts the terminating zero, so the length is 8 and "default:foo" gives the name
    // "foo".
    const size_t prefixLength = sizeof(CVAR_DEFAULT_PREFIX) - 1;
    bool defaultMode = std::strncmp(word.GetText(), CVAR_DEFAULT_PREFIX, prefixLength) == 0;
    String name = defaultMode ? word.Mid(int32_t(prefixLength)) : word;
    CVar* variable = FindCVar(name);
    if (!variable)
    {
        result.message = String("Unknown variable: ") + name;
        return false;
    }
    // Any mode but Execute ends here even with arguments, so asking for help cannot change a
    // value.
    if (args.Count() == 1 || mode != COMMAND_EXECUTE)
    {
        result.message = Describe(*variable);
        return true;
    }
    if (args.Count() > 2)
    {
        result.message = String("Too many parameters");
        return false;
    }
    // Guards the default form too, and lets the result of TrySetString be ignored below.
    if (variable->IsReadOnly())
    {
        result.message = variable->GetName() + " is readonly";
        return false;
    }
    CStringBuffer text;
    if (defaultMode)
    {
        variable->SetDefault(args[1]);
        text.Append("default ");
        AppendString(text, variable->GetName());
        text.Append("=\"");
        AppendString(text, variable->GetDefault());
    }
    else
    {
        variable->TrySetString(args[1]);
        // Must follow the set, because the warning quotes the value held afterwards.
        WarnWhenNotANumber(*variable, args[1]);
        AppendString(text, variable->GetName());
        text.Append("=\"");
        // Echoes the stored text, not the argument, since a setter may keep its old text (a float
        // refuses a NaN).
        AppendString(text, variable->GetString());
    }
    text.Append("\"");
    result.message = String(text);
    return true;
}
