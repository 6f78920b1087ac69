#pragma once

// The system clipboard's text for the UI's text fields and the console's
// paste. The text goes in and out unchanged (no line-ending conversion).
// Main thread; nothing is held between calls.

#include "core/UniString.h"

// The clipboard's Unicode text up to its first zero; the empty text when the
// clipboard cannot be read or holds no text.
UniString GetClipboardText();
// Replaces the clipboard's content with the text; nothing happens when the
// clipboard cannot be opened.
void SetClipboardText(const UniString& text);
