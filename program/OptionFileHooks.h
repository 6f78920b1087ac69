#pragma once
// What the option files do after a language change, in the running program:
// the fonts reload for the UI font of the new language, and
// "eventViewportResized" goes out after 0 frames so that whatever lays out
// text (the console now; the menus and UI forms once they exist) lays it out
// again. Main thread or the Init thread, as the option files' load.

#include "app/EventManager.h"
#include "app/OptionFiles.h"
#include "app/SystemServices.h"

class COptionFileHooks : public IOptionFilesHooks
{
public:
    // Neither is owned; both must outlive the hooks.
    COptionFileHooks(IResourceService& resources, CEventManager& events) : m_resources(resources), m_events(events) {}

    void ReloadFonts() override { m_resources.ReloadFonts(); }
    void PostViewportResized() override { m_events.PostAfterFrames(0, String("eventViewportResized"), nullptr); }

private:
    IResourceService& m_resources;
    CEventManager& m_events;
};
