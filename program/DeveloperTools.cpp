/*
 * Shows the scripts' tree models as windows and passes value tweaks on to the tweaker. An open
 * handle has an entry in m_trees with its window, the item and control ids mapped both ways, and
 * the captions and shown flag of the last step. Update runs Sync on the entries that have a model:
 * it settles visibility, drops removed items, then walks the model through AddMissing. Expanding
 * and closing travel the other way, through the itemOpenChanged hook.
 */
#include "program/DeveloperTools.h"

#include <vector>

CDeveloperTools::CDeveloperTools(std::function<Vec3()> cameraPosition) : m_cameraPosition(std::move(cameraPosition))
{
}

CDeveloperTools::~CDeveloperTools() = default;

void CDeveloperTools::AddValue(const STweakValue& value) { m_tweaker.AddTweak(value); }

void CDeveloperTools::RemoveValue(const String& name) { m_tweaker.RemoveTweak(name, true); }

const STweakValue* CDeveloperTools::FindValue(const String& name) const { return m_tweaker.FindTweak(name); }

uint32_t CDeveloperTools::OpenTreeWindow(const String& title)
{
    const uint32_t handle = IScriptDeveloperTools::OpenTreeWindow(title);
    CSquirrelTreeWindow::SHooks hooks;
    hooks.cameraPosition = m_cameraPosition;
    // Captures the handle instead of pointers and looks up both sides on each call, so a change
    // reported after the entry or the model has gone is ignored.
    hooks.itemOpenChanged = [this, handle](int32_t control, bool open) {
        auto tree = m_trees.find(handle);
        CDeveloperTreeWindow* model = FindTreeWindow(handle);
        if (tree == m_trees.end() || model == nullptr)
            return;
        auto item = tree->second.modelOf.find(control);
        if (item != tree->second.modelOf.end())
            model->SetItemOpen(item->second, open);
    };
    // The new entry starts with shown = true. A window that started out hidden would therefore be
    // taken for a user's close in the first Sync.
    SShownTree& shown = m_trees[handle];
    shown.window = std::make_unique<CSquirrelTreeWindow>(title, std::move(hooks));
    return handle;
}

void CDeveloperTools::CloseTreeWindow(uint32_t window)
{
    m_trees.erase(window);
    IScriptDeveloperTools::CloseTreeWindow(window);
}

CSquirrelTreeWindow* CDeveloperTools::FindShownTree(uint32_t window)
{
    auto found = m_trees.find(window);
    return found != m_trees.end() ? found->second.window.get() : nullptr;
}

int32_t CDeveloperTools::FindShownItem(uint32_t window, int32_t item) const
{
    auto tree = m_trees.find(window);
    if (tree == m_trees.end())
        return -1;
    auto found = tree->second.controlOf.find(item);
    return found != tree->second.controlOf.end() ? found->second : -1;
}

uint32_t CDeveloperTools::GetShownWindowCount() const
{
    uint32_t count = m_tweaker.GetWindow() && m_tweaker.GetWindow()->IsShown() ? 1 : 0;
    for (const auto& [handle, tree] : m_trees)
        count += tree.window->IsVisible() ? 1 : 0;
    return count;
}

void CDeveloperTools::Update()
{
    for (auto& [handle, shown] : m_trees)
        if (CDeveloperTreeWindow* model = FindTreeWindow(handle))
            Sync(*model, shown);
}

void CDeveloperTools::Sync(CDeveloperTreeWindow& model, SShownTree& shown)
{
    CSquirrelTreeWindow& window = *shown.window;
    // The side that moved since the last frame wins: the user's close, else
    // the scripts' toggle.
    if (window.IsVisible() != shown.shown)
        model.SetVisible(window.IsVisible());
    else if (model.IsVisible() != shown.shown)
        window.Toggle();
    // The model's flag becomes the baseline for the next frame. From a baseline of true, a user's
    // close makes the window differ and sets the model to false; a script's hide makes only the
    // model differ and toggles the window. Both sides then hold false.
    shown.shown = model.IsVisible();

    // Items the scripts removed: a removed parent takes its sub-items with
    // it in the control too.
    std::vector<int32_t> gone;
    // The removed items are collected first because erasing from controlOf inside this loop would
    // invalidate its iterator.
    for (const auto& [item, control] : shown.controlOf)
        if (!model.HasItem(item))
            gone.push_back(item);
    for (int32_t item : gone)
    {
        const int32_t control = shown.controlOf[item];
        // The control may already have gone with its parent: if items 1 and 2 are both removed and
        // 2 lay under 1, removing 1 takes both controls, and for 2 just the map entries are left
        // to erase.
        if (window.GetTree()->GetTree()->FindItem(control) != nullptr)
            window.RemoveItem(control);
        shown.controlOf.erase(item);
        shown.modelOf.erase(control);
        shown.captions.erase(item);
    }
    for (int32_t root : model.GetRootItems())
        AddMissing(model, shown, root);
}

void CDeveloperTools::AddMissing(CDeveloperTreeWindow& model, SShownTree& shown, int32_t item)
{
    const String caption = model.GetCaption(item);
    auto known = shown.controlOf.find(item);
    if (known == shown.controlOf.end())
    {
        const int32_t parent = model.GetParent(item);
        // A parent is entered in controlOf before the walk reaches its sub-items, so this lookup
        // finds it. For an unknown parent operator[] would insert control id 0.
        const int32_t control = parent < 0 ? shown.window->GetTree()->GetTree()->AddItem(caption, -1)
                                           : shown.window->AddSubItem(caption, shown.controlOf[parent]);
        shown.controlOf[item] = control;
        shown.modelOf[control] = item;
        shown.captions[item] = caption;
    }
    else if (shown.captions[item] != caption)
    {
        shown.window->SetCaption(known->second, caption);
        shown.captions[item] = caption;
    }
    for (int32_t child : model.GetSubItems(item))
        AddMissing(model, shown, child);
}
