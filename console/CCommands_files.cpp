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
    std::vector<String> lines;
    for (const String& piece : pieces)
    {
        String line = piece.Trim();
        if (!line.IsEmpty() && line.GetText()[0] != '#')
            lines.push_back(line);
    }
    RunFileLines(lines, fileName);
    return true;
}

void CCommands::RunFileLines(const std::vector<String>& lines, const String& fileName)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (Holding())
        {
            m_held.push_back({fileName, std::vector<String>(lines.begin() + std::ptrdiff_t(i), lines.end())});
            return;
        }
        const String& line = lines[i];
        CParsedLine parsed;
        Tokenise(line, parsed);
        TMap<int32_t, TDynArray<String>>::Iterator command(parsed.commands);
        if (!command.AtEnd() && command->value.Count() > 0)
        {
            CVar* variable = FindCVar(command->value[0]);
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
            ReportMessage("Command file \"%s\": \"%s\" failed: %s", ShownFilePath(fileName.GetText()).c_str(),
                          line.GetText(), answer);
    }
}

void CCommands::RunHeldLines()
{
    if (!m_hold)
        m_held.clear();
    std::deque<SHeldLines> pending;
    pending.swap(m_held);
    while (!pending.empty())
    {
        if (Holding())
        {
            // Behind what the lines just run left waiting.
            for (SHeldLines& held : pending)
                m_held.push_back(std::move(held));
            return;
        }
        const SHeldLines held = std::move(pending.front());
        pending.pop_front();
        RunFileLines(held.lines, held.fileName);
    }
}

bool CCommands::ExecFile(const String& fileName, CFileSystem& fileSystem)
{
    if (m_fileDepth >= kMaxFileDepth)
    {
        ReportMessage("Command file \"%s\" not run: command files nest at most %d deep",
                      ShownFilePath(fileName.GetText()).c_str(), int(kMaxFileDepth));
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
