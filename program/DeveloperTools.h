#pragma once

// The developer tools the scripts reach, with windows: the value tweaks go
// to the "Squirrel tweakables" window (CSquirrelValueTweaker), and each tree
// window a script opens is drawn as a CSquirrelTreeWindow. Scripts change
// the tree windows' models (CDeveloperTreeWindow) directly; Update, once a
// frame, brings each window in step with its model (shown flag, items,
// captions) and the user's expanding and closing go back to the model.
//
// Main thread; one per script API state, outliving the scripts' windows.

#include <functional>
#include <map>
#include <memory>

#include "core/Vec3.h"
#include "script/api/ScriptDeveloperTools.h"
#include "ui/editor/SquirrelTreeWindow.h"
#include "ui/editor/SquirrelValueTweaker.h"

class CReportWriter;

class CDeveloperTools : public IScriptDeveloperTools
{
public:
    // cameraPosition: the active camera's position for the "near camera"
    // quick look (empty: the origin).
    explicit CDeveloperTools(std::function<Vec3()> cameraPosition = nullptr);
    ~CDeveloperTools() override;

    void AddValue(const STweakValue& value) override;
    // Hides the tweakables window when no row is left.
    void RemoveValue(const String& name) override;
    const STweakValue* FindValue(const String& name) const override;
    uint32_t GetValueCount() const override { return m_tweaker.GetCount(); }

    uint32_t OpenTreeWindow(const String& title) override;
    void CloseTreeWindow(uint32_t window) override;

    // Brings every tree window in step with its model.
    void Update();

    CSquirrelValueTweaker& GetTweaker() { return m_tweaker; }
    // The window drawn for a handle; null for an unknown one.
    CSquirrelTreeWindow* FindShownTree(uint32_t window);
    // The tree control's id of a model item as last brought in step; -1 for
    // none.
    int32_t FindShownItem(uint32_t window, int32_t item) const;
    // Windows shown now: the tweakables window and the tree windows.
    uint32_t GetShownWindowCount() const override;

private:
    struct SShownTree
    {
        std::unique_ptr<CSquirrelTreeWindow> window;
        // Model index -> tree control id, and back.
        std::map<int32_t, int32_t> controlOf;
        std::map<int32_t, int32_t> modelOf;
        std::map<int32_t, String> captions;
        bool shown = true;
    };

    void Sync(CDeveloperTreeWindow& model, SShownTree& shown);
    void AddMissing(CDeveloperTreeWindow& model, SShownTree& shown, int32_t item);

    std::function<Vec3()> m_cameraPosition;
    CSquirrelValueTweaker m_tweaker;
    std::map<uint32_t, SShownTree> m_trees;
};
