#pragma once

#include <cstdint>

// The width, in characters, the caption areas of the editor's dialogs have
// at least (CUIWindow::SetCaption), whatever their caption says: the
// dialogs share one title bar width.
inline constexpr int32_t kDialogCaptionCharacters = 20;
