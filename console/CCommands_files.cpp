/*
 * Runs the text of command files line by line and reports lines that fail. The text is cut into
 * trimmed, numbered lines, and each one is checked for a hold, an open quote and an unsaved
 * variable before ExecuteLine gets it. When the hold starts, the remaining lines go to m_held, and
 * RunHeldLines feeds them back through the same path once it ends. A failing line does not stop
 * the ones after it.
 */
#include "console/CCommands.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/MessageCount.h"
#include "core/MessageSink.h"
#include "core/StringOps.h"
#include "filesystem/FileSystem.h"

#include <string>
#include <vector>

bool CCommands::ExecFileLines(const String& text, const String& fileName)
{
    if (text.IsEmpty())
        return false;
    TDynArray<String> pieces;
    SplitString(text, String("\n"), pieces);
    std::vector<SFileLine> lines;
    int32_t number = 0;
    for (const String& piece : pieces)
    {
        // Counted before blank and # lines are dropped, so skipped lines still move the number
        // shown in later messages.
        ++number;
        String line = piece.Trim();
        if (!line.IsEmpty() && line.GetText()[0] != '#')
            lines.push_back({line, number, number == int32_t(pieces.Count())});
    }
    RunFileLines(lines, fileName);
    return true;
}

namespace
{
// A line as a message shows it: bytes outside printable ASCII as \xHH
// (so a damaged file prints no control or binary bytes), at most 120
// characters of it.
std::string Shown(const String& line)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    const char* text = line.GetText();
    for (int32_t i = 0; i < line.Length() && shown.size() < 120; ++i)
    {
        // Without the unsigned cast a byte such as 0xE9 could be negative and index outside kHex;
        // with it the byte shows as \xE9.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F)
            shown += char(c);
        else
        {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    if (shown.size() >= 120)
        shown += "...";
    return shown;
}

// The file as its user finds it: with the system's separators.
} // namespace

void CCommands::RunFileLines(const std::vector<SFileLine>& lines, const String& fileName)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Asked before every line because the line just run may have started the hold. A nested
        // file gets here first and queues its rest, then the outer file queues its own behind it.
        if (Holding())
        {
            m_held.push_back({fileName, std::vector<SFileLine>(lines.begin() + std::ptrdiff_t(i), lines.end())});
            return;
        }
        const String& line = lines[i].text;
        CParsedLine parsed;
        Tokenise(line, parsed);
        if (parsed.openQuote && lines[i].unended && !fileName.IsEmpty())
        {
            ReportMessage("Command file \"%s\" line %d: \"%s\" not run: it ends inside a quote (the file is cut?)",
                          ShownFilePath(fileName.GetText()).c_str(), int(lines[i].number), Shown(line).c_str());
            continue;
        }
        TMap<int32_t, TDynArray<String>>::Iterator command(parsed.commands);
        // Only the first word of the first command is looked up, but a match skips the whole line,
        // commands after a ';' included.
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
        const std::string answer = failure.message.IsEmpty() ? std::string("it did not run") : Shown(failure.message);
        if (fileName.IsEmpty())
            ReportMessage("Command \"%s\" failed: %s", Shown(line).c_str(), answer.c_str());
        else
            ReportMessage("Command file \"%s\" line %d: \"%s\" failed: %s", ShownFilePath(fileName.GetText()).c_str(),
                          int(lines[i].number), Shown(line).c_str(), answer.c_str());
    }
}

void CCommands::RunHeldLines()
{
    if (!m_hold)
        m_held.clear();
    std::deque<SHeldLines> pending;
    // Taking the queue out leaves m_held empty for lines that are held again. If file A stops
    // midway while B still waits, A's rest lands in m_held first and B follows; with a single
    // queue A would end up behind B.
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
    // A file that runs itself gets 16 nested runs; the 17th call finds m_fileDepth at 16 and is
    // refused.
    if (m_fileDepth >= kMaxFileDepth)
    {
        ReportMessage("Command file \"%s\" not run: command files nest at most %d deep",
                      ShownFilePath(fileName.GetText()).c_str(),
                      int(kMaxFileDepth));
        return false;
    }
    ++m_fileDepth;
    // True means only that the text was not empty: lines may have failed or may still be waiting.
    const bool ran = ExecFileLines(fileSystem.ReadTextFile(fileName), fileName);
    --m_fileDepth;
    return ran;
}

bool CCommands::ExecFile(const String& fileName)
{
    CFileSystem* fileSystem = GetFileSystem();
    return fileSystem && ExecFile(fileName, *fileSystem);
}
