/*
 * Keeps one constant-initialised slot per editor window, indexed by the enum value.
 */
#include "globals/EditorWindowHandles.h"

namespace
{
constinit EditorWindowSlot s_handles[uint32_t(EEditorWindow::Count)];
}

EditorWindowSlot& GetEditorWindowHandle(EEditorWindow window) { return s_handles[uint32_t(window)]; }
