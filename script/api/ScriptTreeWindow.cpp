/*
 * Forwards each script call to the developer tree window's model, which Model() looks up anew per
 * call. A missing window is treated like a missing item: the call changes nothing, queries answer
 * false and additions answer -1. Only AddSubItem, SetCaption and RemoveItem report that; the
 * others stay quiet.
 */
#include "script/api/ScriptTreeWindow.h"

#include "core/MessageSink.h"

int32_t CScriptTreeWindow::AddRootItem(const char* text)
{
    CDeveloperTreeWindow* model = Model();
    return model != nullptr ? model->AddRootItem(String(text)) : -1;
}

int32_t CScriptTreeWindow::AddSubItem(const char* text, int32_t parent)
{
    CDeveloperTreeWindow* model = Model();
    // Both a missing window and the model's own refusal arrive as a negative item, so the one
    // check below covers them.
    const int32_t item = model != nullptr ? model->AddSubItem(String(text), parent) : -1;
    if (item < 0)
        ReportMessage("CSquirrelTreeWindow.AddSubItem: no item %d to add \"%s\" under; nothing added", parent, text);
    return item;
}

void CScriptTreeWindow::SetCaption(const char* text, int32_t item)
{
    CDeveloperTreeWindow* model = Model();
    if (model == nullptr || !model->SetCaption(item, String(text)))
        ReportMessage("CSquirrelTreeWindow.SetCaption: no item %d; nothing changed", item);
}

void CScriptTreeWindow::RemoveItem(int32_t item)
{
    CDeveloperTreeWindow* model = Model();
    if (model == nullptr || !model->RemoveItem(item))
        ReportMessage("CSquirrelTreeWindow.RemoveItem: no item %d; nothing removed", item);
}

bool CScriptTreeWindow::IsItemOpen(int32_t item) const
{
    const CDeveloperTreeWindow* model = Model();
    return model != nullptr && model->IsItemOpen(item);
}

bool CScriptTreeWindow::IsVisible() const
{
    const CDeveloperTreeWindow* model = Model();
    return model != nullptr && model->IsVisible();
}

void CScriptTreeWindow::Toggle()
{
    if (CDeveloperTreeWindow* model = Model())
        model->Toggle();
}
