#pragma once

// Windows on the headless UI kit: windows around spy containers with the
// test skin (margin 10, caption spacing 10, buttons 7, the caption in
// "tobrin_20": a caption bar 40 high), an observer that logs what a window
// tells it, and a frame the fake 2D animation can play.

#include "support/ui/UITestKit.h"

#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowObserver.h"

#include <string>
#include <vector>

class CLoggingWindowObserver : public CUIWindowObserver
{
public:
    void OnWindowDeactivated(const Ptr<CUIWindow>& window) override { log.push_back(Name(window) + " deactivated"); }
    void OnWindowActivated(const Ptr<CUIWindow>& window) override { log.push_back(Name(window) + " activated"); }
    void OnWindowShown(const Ptr<CUIWindow>& window) override
    {
        log.push_back(Name(window) + (window->IsShown() ? " shown" : " hidden"));
    }
    void OnWindowClosed(const Ptr<CUIWindow>& window) override { log.push_back(Name(window) + " closed"); }

    static std::string Name(const Ptr<CUIWindow>& window) { return String(window->GetCaption()).GetText(); }
    std::vector<std::string> log;
};

class UIWindowTest : public UITest
{
protected:
    static constexpr float kCaptionHeight = 40.0f;
    static constexpr float kMargin = 10.0f;

    UIWindowTest()
    {
        testSkin->fonts[2] = String("tobrin_20");
        ui_enable_modal.SetInt(1);
    }
    ~UIWindowTest() override { ui_enable_modal.SetInt(1); }

    // A window with the test skin around a new spy container.
    Ptr<CUIWindow> Window(const char* caption = "Window", int32_t flags = -1, Vec2 contentSize = Vec2(300, 100),
                          int32_t alignment = -1)
    {
        Ptr<CSpyContainer> content(new CSpyContainer(contentSize));
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(content.Get()), UniString(caption), flags, alignment));
        window->SetSkin(testSkin);
        return window;
    }
    static CSpyContainer& Content(const Ptr<CUIWindow>& window)
    {
        return *static_cast<CSpyContainer*>(window->GetContent().Get());
    }
    // Draws the window's first frames until its layout settles: the first
    // learns the size (fitting the caption to no width at all), the second
    // fits the caption to that size, the third gives the content the room
    // the fitted caption leaves. What the last frame drew is in Draws().
    void Draw(const Ptr<CUIWindow>& window)
    {
        for (int frame = 0; frame < 3; ++frame)
        {
            NextFrame();
            window->Render(Vec2(), Vec2(), Vec4());
        }
    }
    // A new forms manager on the kit's drawing, made current, as at start-up.
    void FreshManager()
    {
        forms = std::make_unique<CUIFormsManager>(services, SUIDrawing{lines.get(), fonts.get(), &resources->textures});
        forms->MakeCurrent();
        forms->Init();
    }
    // A frame the fake animation starts, with a visible "window" object
    // framing the rectangle (UI coordinates) at that alpha.
    void PlayableFrame(const char* name, Vec2 position, Vec2 size, float alpha)
    {
        SUIAnimatixObject window;
        window.visible = true;
        window.alpha = alpha;
        window.size = size;
        window.centre = Vec2(position.x + size.x * 0.5f, ScreenHeight() - (position.y + size.y * 0.5f));
        animatix.frames[name]["window"] = window;
    }
};
