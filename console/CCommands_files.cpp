#include "console/CCommands.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/MessageCount.h"
#include "core/MessageSink.h"
#include "core/StringOps.h"
#include "filesystem/FileSystem.h"

bool CCommands::ExecFileLines(const String& text, const String& fileName)
{
    if (text.IsEmpty())
        return false;
    TDynArray<String> pieces;
    SplitString(text, String("\n"), pieces);
    for (const String& piece : pieces)
    {
        String line = piece.Trim();
        if (line.IsEmpty() || line.GetText()[0] == '#')
            continue;
        CParsedLine parsed;
        Tokenise(line, parsed);
        TMap<int32_t, TDynArray<String>>::Iterator first(parsed.commands);
        if (!first.AtEnd() && first->value.Count() > 0)
        {
            CVar* variable = FindCVar(first->value[0]);
            if (variable && (variable->GetFlags() & CVF_NOT_SAVED))
                continue;
        }
        SCommandResult failure;
        const uint64_t messages = GetReportedMessageCount();
        if (ExecuteLine(line, COMMAND_EXECUTE, &failure) || GetReportedMessageCount() != messages)
            continue;
        // Nothing shows the console while a command file runs headless; a
        // command whose reader already said why it failed gets no second line.
        const char* answer = failure.message.IsEmpty() ? "it did not run" : failure.message.GetText();
        if (fileName.IsEmpty())
            ReportMessage("Command \"%s\" failed: %s", line.GetText(), answer);
        else
            ReportMessage("Command file \"%s\": \"%s\" failed: %s", fileName.GetText(), line.GetText(), answer);
    }
    return true;
}

bool CCommands::ExecFile(const String& fileName, CFileSystem& fileSystem)
{
    if (m_fileDepth >= kMaxFileDepth)
    {
        ReportMessage("Command file \"%s\" not run: command files nest at most %d deep", fileName.GetText(),
                      int(kMaxFileDepth));
        return false;
    }
    ++m_fileDepth;
    const bool ran = ExecFileLines(fileSystem.ReadTextFile(fileName), fileName);
    --m_fileDepth;
    return ran;
}

bool CCommands::ExecFile(const String& fileName)
{
    CFileSystem* fileSystem = GetFileSystem();
    return fileSystem && ExecFile(fileName, *fileSystem);
}
