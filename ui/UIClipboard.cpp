/*
 * Passes the UI's clipboard calls on to the platform layer, turning its string type into UniString
 * and back.
 */
#include "ui/UIClipboard.h"

#include "platform/win/WinApi.h"

#include <string>

UniString GetClipboardText()
{
    std::u16string text;
    if (!win::GetClipboardText(text))
        return UniString();
    return UniString(text.c_str());
}

void SetClipboardText(const UniString& text)
{
    win::SetClipboardText(std::u16string_view(text.GetText(), size_t(text.Length())));
}
