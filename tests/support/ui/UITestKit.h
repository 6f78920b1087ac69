#pragma once

// The headless UI test kit. CUITestKit builds what the UI draws and
// measures with, for real: a renderer on the null GPU (1280 x 720), the
// primitive drawer on it (no shaders: records carry their vertices, colours,
// textures and clip, which is what UI tests look at), and the font manager
// over fake bitmap fonts written into a scratch data folder, drawing through
// the drawer's text target. On them stands a fresh forms manager, made
// current, with the record's fakes (UIFakes.h) and a test skin whose colour
// keys all have distinct values.
//
// Fonts: "generic" and the UI family at sizes 15 to 40 ("tobrin_15" ...),
// each FakeFontImage(size): printable ASCII, advance size / 2 + 1, line
// height size, the kerning pair A-V of -2 (TextWidth counts it).
//
// Tests state behaviour through the queries of UIDrawQueries.h and the text
// reader of UITextReader.h, never whole draw logs. UITest is the fixture.

#include "render/RendererFixture.h"
#include "support/ui/UIDrawQueries.h"
#include "support/ui/UIFakes.h"
#include "support/ui/UISpies.h"
#include "support/ui/UITextReader.h"

#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/ResourceSystem.h"
#include "ui/UIFormsManager.h"

#include <filesystem>
#include <memory>
#include <string>

class CUITestKit : public CRendererRig
{
public:
    static constexpr int kSmallestFont = 15;
    static constexpr int kLargestFont = 40;

    CUITestKit();
    ~CUITestKit() override;

    // The width of a text in a fake font of that size (advances and the
    // A-V pair), as the font manager measures it.
    static float TextWidth(const std::u16string& text, int size);
    // The fake fonts' line height: the size.
    static float LineHeight(int size) { return float(size); }

    // What was drawn since the last NextFrame.
    CUIDrawQueries Draws();
    std::vector<SUIText> Texts() const { return textReader.Read(); }
    // Starts a new frame: the drawn records and texts are dropped.
    void NextFrame();

    // ---- The frame driver: input records queued by the test are routed
    // at the next UIFrame as the input subsystem routes them (a key only
    // when WantsKey claims it; a move also moves the fake pointer).
    void QueueKey(int32_t key, bool down) { m_queued.push_back({SQueued::Key, key, down, Vec2()}); }
    void QueueChar(int32_t character) { m_queued.push_back({SQueued::Char, character, false, Vec2()}); }
    void QueueMove(Vec2 position) { m_queued.push_back({SQueued::Move, 0, false, position}); }
    // A press and a release of the left button at the position.
    void QueueClick(Vec2 position);
    // One frame: a new drawing frame, the clocks advanced by dt, the bus
    // (when the services have one) dispatched, the queued records routed
    // (their answers in routed), the forms manager's Update, then the
    // deferred-destroy drain.
    void UIFrame(float dt = 1.0f / 60.0f);
    std::vector<bool> routed;
    // A loaded texture of the scratch folder ("data/textures/NAME.dds",
    // written as a small image); null when it cannot be loaded. The kit keeps
    // the reference and gives it back at the end.
    CTextureRes* Texture(const std::string& name);
    // Writes a texture file the texture manager can load by that name.
    void WriteTexture(const std::string& name);
    float ScreenHeight() const { return 720.0f; }
    // What the kit's forms manager draws and measures with, for another
    // forms manager (the menu harness's) to use the same.
    SUIDrawing Drawing() const;

    std::filesystem::path root;
    std::unique_ptr<CFileSystem> dataFiles;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CLineRender> lines;
    std::unique_ptr<CLineTextTarget> lineText;
    CUITextReader textReader;
    CResourceManager<CFontRes> fontResources{String("generic")};
    std::unique_ptr<CFontManager> fonts;

    CFakeUIInput input;
    CFakeUIClocks clocks;
    CFakeUISound sound;
    CFakeUIMenus menus;
    CFakeUIAnimatix animatix;
    SUIServices services;
    std::unique_ptr<CUIFormsManager> forms;
    // Every colour key of the skins with its own value (TestSkinColor).
    Ptr<CUIWindowSkin> testSkin;

private:
    struct SQueued
    {
        enum EKind { Key, Char, Move } kind;
        int32_t code;
        bool down;
        Vec2 position;
    };
    std::vector<SQueued> m_queued;
    std::vector<CTextureRes*> m_textures;
};

// The value the test skin gives a colour key (distinct for every key).
uint32_t TestSkinColor(const char* key);

class UITest : public ::testing::Test, public CUITestKit
{
};
