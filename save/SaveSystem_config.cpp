#include "save/SaveSystem.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/MessageSink.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Appends pieces to a fixed buffer; the first piece that does not fit fails
// the text for good, and nothing is ever written past the buffer.
class CTextAppender
{
public:
    CTextAppender(char* buffer, size_t size) : m_buffer(buffer), m_size(buffer != nullptr ? size : 0) {}

    void Append(const std::string& piece) { Append(piece.data(), piece.size()); }
    void Append(const char* piece, size_t n)
    {
        if (m_failed || n > m_size - m_length)
        {
            m_failed = true;
            return;
        }
        std::memcpy(m_buffer + m_length, piece, n);
        m_length += n;
    }
    bool Failed() const { return m_failed; }
    size_t Length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
    bool m_failed = false;
};

// A variable name written bare must be one command word of its own.
bool IsPlainWord(const String& word)
{
    const char* text = word.GetText();
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
    {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c < 33 || c == '"' || c == '\'' || c == ';' || c == '\\')
            return false;
    }
    return true;
}

// Appends a binding-line key as "bind" reads it back, or false when no form
// can carry it: the backslash key escapes whatever follows it, and the bare
// "-" reads as the release line of no key. Keys holding a quote are quoted.
bool AppendBindingKey(const String& key, std::string& line)
{
    const char* text = key.GetText();
    if (std::strchr(text, '\\') != nullptr || std::strcmp(text, "-") == 0)
        return false;
    if (!IsPlainWord(key))
        return CCommands::QuoteWord(key, false, line);
    line.append(text, size_t(key.Length()));
    return true;
}

// Appends "<prefix><name> <quoted value>" for a settings line; false when the
// name is not one plain word or the value cannot be quoted.
bool AppendVariableLine(const char* prefix, const String& name, const String& value, std::string& line)
{
    if (!IsPlainWord(name))
        return false;
    line += prefix;
    line.append(name.GetText(), size_t(name.Length()));
    line += ' ';
    return CCommands::QuoteWord(value, true, line);
}

void ReportLeftOut(const char* file, const String& what)
{
    ReportMessage("Settings file \"%s\": \"%s\" left out: its text cannot be written as a command line",
                  ShownFilePath(file).c_str(), what.GetText());
}
} // namespace

void CSaveSystem::CaptureDefaults()
{
    if (const CVarRegistry* variables = m_services.console->GetVariables())
    {
        for (const auto& entry : variables->GetVariables())
        {
            const CVar* variable = entry.value;
            if (variable == nullptr || variable->IsReadOnly())
                continue;
            SVariableSnapshot& snapshot = m_variableSnapshot.Insert(entry.key)->value;
            snapshot.defaultText = variable->GetDefault();
            snapshot.valueText = variable->GetString();
        }
    }
    m_services.input->CollectBindings(m_bindingSnapshot, nullptr);
}

bool CSaveSystem::WriteConfigAndBinds(char* config, size_t configSize, size_t& configLength, char* binds,
                                      size_t bindsSize, size_t& bindsLength) const
{
    configLength = 0;
    bindsLength = 0;
    CTextAppender configText(config, configSize);
    if (const CVarRegistry* variables = m_services.console->GetVariables())
    {
        static const SVariableSnapshot s_unknown;
        std::string line;
        for (const auto& entry : variables->GetVariables())
        {
            const CVar* variable = entry.value;
            if (variable == nullptr || (variable->GetFlags() & (CVF_READONLY | CVF_NOT_SAVED)) != 0)
                continue;
            // A variable registered after the snapshot compares with empty
            // texts.
            const auto* found = m_variableSnapshot.Find(entry.key);
            const SVariableSnapshot& snapshot = found != nullptr ? found->value : s_unknown;
            const String& name = variable->GetName();
            line.clear();
            if (!variable->IsCurrentValue(snapshot.valueText))
            {
                if (AppendVariableLine("", name, variable->GetString(), line))
                    configText.Append(line + "\r\n");
                else
                    ReportLeftOut("config.cfg", name);
            }
            if (!variable->IsDefaultValue(snapshot.defaultText))
            {
                line.clear();
                if (AppendVariableLine("default:", name, variable->GetDefault(), line))
                    configText.Append(line + "\r\n");
                else
                    ReportLeftOut("config.cfg", String("default:") + name);
            }
        }
    }
    if (configText.Failed())
        return false;

    // A line of the snapshot missing from the current lines is empty now.
    SavedBindings current;
    m_services.input->CollectBindings(current, nullptr);
    CTextAppender bindsText(binds, bindsSize);
    std::string line;
    for (const auto& entry : current)
    {
        const auto* shipped = m_bindingSnapshot.Find(entry.key);
        if (shipped != nullptr && shipped->value.command == entry.value.command &&
            shipped->value.flag == entry.value.flag)
            continue;
        // With the flag 0 the command is not the line's last word.
        const bool last = entry.value.flag != 0;
        line = "bind ";
        bool carried = AppendBindingKey(entry.key, line);
        line += ' ';
        carried = carried && CCommands::QuoteWord(entry.value.command, last, line);
        if (!carried)
        {
            ReportLeftOut("binds.cfg", entry.key);
            continue;
        }
        line += last ? "\r\n" : " \"0\"\r\n";
        bindsText.Append(line);
    }
    for (const auto& entry : m_bindingSnapshot)
    {
        if (current.Contains(entry.key))
            continue;
        line = "bind ";
        if (!AppendBindingKey(entry.key, line))
        {
            ReportLeftOut("binds.cfg", entry.key);
            continue;
        }
        line += " \"\"\r\n";
        bindsText.Append(line);
    }
    if (bindsText.Failed())
        return false;
    configLength = configText.Length();
    bindsLength = bindsText.Length();
    return true;
}

bool CSaveSystem::WriteConfigFiles(const char* config, size_t configLength, const char* binds, size_t bindsLength,
                                   const String& folder)
{
    const String target = folder.IsEmpty() ? GetSavePath() : folder;
    if (target.IsEmpty())
        return false;
    if (!WriteSaveFile(target + "\\" + m_configFileName, config, configLength))
        return false;
    return WriteSaveFile(target + "\\" + m_bindsFileName, binds, bindsLength);
}

bool CSaveSystem::SaveConfigTo(const String& folder)
{
    std::vector<char> config(kTextBufferSize);
    std::vector<char> binds(kTextBufferSize);
    size_t configLength = 0;
    size_t bindsLength = 0;
    if (!WriteConfigAndBinds(config.data(), config.size(), configLength, binds.data(), binds.size(), bindsLength))
        return false;
    return WriteConfigFiles(config.data(), configLength, binds.data(), bindsLength, folder);
}

bool CSaveSystem::SaveConfigAndBinds(const String& folder)
{
    CMutexLock lock(m_fileLock);
    return SaveConfigTo(folder);
}
