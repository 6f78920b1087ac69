#include "globals/EditorWindowHandles.h"

#include "core/StaticSlots.h"

namespace
{
using Handle = Ptr<CRefCountedObject>;
constinit TStaticSlots<Handle, 1> s_pathLibGeneratorForm;
constinit TStaticSlots<Handle, 1> s_materialEditor;
constinit TStaticSlots<Handle, 1> s_animationsEditor;
constinit TStaticSlots<Handle, 1> s_uiScriptsProfiler;

TStaticSlots<Handle, 1>& SlotOf(EEditorWindow window)
{
    switch (window)
    {
    case EEditorWindow::PathLibGeneratorForm: return s_pathLibGeneratorForm;
    case EEditorWindow::MaterialEditor: return s_materialEditor;
    case EEditorWindow::AnimationsEditor: return s_animationsEditor;
    default: return s_uiScriptsProfiler;
    }
}
}  // namespace

Handle& GetEditorWindowHandle(EEditorWindow window) { return SlotOf(window).Get(0); }

void BuildPathLibGeneratorFormHandle() { s_pathLibGeneratorForm.BuildDefault(); }
void ReleasePathLibGeneratorFormHandle() { s_pathLibGeneratorForm.Release(); }
void BuildMaterialEditorHandle() { s_materialEditor.BuildDefault(); }
void ReleaseMaterialEditorHandle() { s_materialEditor.Release(); }
void BuildAnimationsEditorHandle() { s_animationsEditor.BuildDefault(); }
void ReleaseAnimationsEditorHandle() { s_animationsEditor.Release(); }
void BuildUIScriptsProfilerHandle() { s_uiScriptsProfiler.BuildDefault(); }
void ReleaseUIScriptsProfilerHandle() { s_uiScriptsProfiler.Release(); }
