#include "save/SaveSystem.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/MessageSink.h"

#include <cstring>
#include <vector>

namespace
{
// Appends pieces to a fixed buffer; the first piece that does not fit fails
// the text for good, and nothing is ever written past the buffer.
class CTextAppender
{
public:
    CTextAppender(char* buffer, size_t size) : m_buffer(buffer), m_size(buffer != nullptr ? size : 0) {}

    void Append(const String& piece) { Append(piece.GetText(), size_t(piece.Length())); }
    void Append(const char* piece) { Append(piece, std::strlen(piece)); }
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

// A binding-line key as "bind" reads it back, or false when no form can
// carry it: the backslash key escapes whatever follows it, and the bare "-"
// reads as the release line of no key. Keys holding a quote are quoted.
bool BindingKeyWord(const String& key, String& word)
{
    const char* text = key.GetText();
    if (std::strchr(text, '\\') != nullptr || key == String("-"))
        return false;
    if (IsPlainWord(key))
    {
        word = key;
        return true;
    }
    return CCommands::QuoteWord(key, false, word);
}

void ReportLeftOut(const char* file, const String& what)
{
    ReportMessage("Settings file \"%s\": \"%s\" left out: its text cannot be written as a command line", file,
                  what.GetText());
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
            String quoted;
            if (!variable->IsCurrentValue(snapshot.valueText))
            {
                if (IsPlainWord(name) && CCommands::QuoteWord(variable->GetString(), true, quoted))
                {
                    configText.Append(name);
                    configText.Append(" ");
                    configText.Append(quoted);
                    configText.Append("\r\n");
                }
                else
                    ReportLeftOut("config.cfg", name);
            }
            if (!variable->IsDefaultValue(snapshot.defaultText))
            {
                if (IsPlainWord(name) && CCommands::QuoteWord(variable->GetDefault(), true, quoted))
                {
                    configText.Append("default:");
                    configText.Append(name);
                    configText.Append(" ");
                    configText.Append(quoted);
                    configText.Append("\r\n");
                }
                else
                    ReportLeftOut("config.cfg", String("default:") + name);
            }
        }
    }
    if (configText.Failed())
        return false;

    SavedBindings current;
    BindingKeySet empty;
    m_services.input->CollectBindings(current, &empty);
    CTextAppender bindsText(binds, bindsSize);
    for (const auto& entry : current)
    {
        const auto* shipped = m_bindingSnapshot.Find(entry.key);
        if (shipped != nullptr && shipped->value.command == entry.value.command &&
            shipped->value.flag == entry.value.flag)
            continue;
        // With the flag 0 the command is not the line's last word.
        const bool last = entry.value.flag != 0;
        String key;
        String command;
        if (!BindingKeyWord(entry.key, key) || !CCommands::QuoteWord(entry.value.command, last, command))
        {
            ReportLeftOut("binds.cfg", entry.key);
            continue;
        }
        bindsText.Append("bind ");
        bindsText.Append(key);
        bindsText.Append(" ");
        bindsText.Append(command);
        bindsText.Append(last ? "\r\n" : " \"0\"\r\n");
    }
    for (const auto& entry : m_bindingSnapshot)
    {
        if (!empty.Contains(entry.key))
            continue;
        String key;
        if (!BindingKeyWord(entry.key, key))
        {
            ReportLeftOut("binds.cfg", entry.key);
            continue;
        }
        bindsText.Append("bind ");
        bindsText.Append(key);
        bindsText.Append(" \"\"\r\n");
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
