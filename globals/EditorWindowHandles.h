#pragma once

// The four editor window handles (a path-library generator form, a material
// editor, an animations editor, a UI scripts profiler): empty counted
// handles that no code of the program creates, sets or reads. Their rows sit
// around the curve manager's; each release lets go of its window, of which
// there never is one.

#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/StaticSlots.h"

enum class EEditorWindow : uint8_t
{
    PathLibGeneratorForm,
    MaterialEditor,
    AnimationsEditor,
    UIScriptsProfiler,
    Count
};

using EditorWindowSlot = TStaticSlots<Ptr<CRefCountedObject>, 1>;

// The handle's storage (its one slot holds the handle between its row's
// build and release).
EditorWindowSlot& GetEditorWindowHandle(EEditorWindow window);
