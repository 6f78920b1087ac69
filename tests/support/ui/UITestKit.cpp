/*
 * Builds a working UI stack over a scratch folder and drives it frame by frame. The constructor
 * writes the fake font and texture files, then creates each object after the ones it depends on,
 * and the destructor takes them down with the users first. Input from a test waits in m_queued
 * until UIFrame routes it through the forms manager and notes each answer in routed. Text passes
 * from the font manager through textReader to the line drawer, so a test can read it back.
 */
#include "support/ui/UITestKit.h"

#include "app/EventManager.h"
#include "resources/FontRes.h"
#include "resources/TextureRes.h"
#include "support/FakeFont.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace
{
// The position in this list sets the colour, so a key inserted in the middle changes the values of
// those after it.
const char* const kColourKeys[] = {
    "Primary",     "PrimaryRO",    "PrimaryFocus", "ButtonBorder", "ButtonBorderRO",
    "ButtonBackground", "Focus",   "Cursor",       "Selection",    "WindowBorder",
    "WindowTop",   "WindowInside", "WindowHint",   "ComboBackground", "PrimaryROListBox",
    "PrimaryROComboBox",
};

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}
} // namespace

// The index is added to each of the three low bytes under a full top byte: "PrimaryFocus" is at
// index 2 and gives 0xFF122232. A key that is not in the list gives 0.
uint32_t TestSkinColor(const char* key)
{
    for (uint32_t i = 0; i < sizeof(kColourKeys) / sizeof(kColourKeys[0]); ++i)
        if (std::string(kColourKeys[i]) == key)
            return 0xFF000000u | (0x10 + i) << 16 | (0x20 + i) << 8 | (0x30 + i);
    return 0;
}

CUITestKit::CUITestKit()
{
    // The process id separates test programs running at once, and the counter separates kits
    // within one process.
    static std::atomic<int> counter{0};
    root = std::filesystem::temp_directory_path() /
           ("corv_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    WriteBytes(root / "data/fonts_unicode/generic.fnt", FakeFontImage(10, "fake_font_10.dds"));
    WriteBytes(root / "data/textures/fake_font_10.dds", {'d', 'd', 's'});
    for (int size = kSmallestFont; size <= kLargestFont; ++size)
    {
        const std::string page = "fake_font_" + std::to_string(size) + ".dds";
        WriteBytes(root / ("data/fonts_unicode/tobrin_" + std::to_string(size) + ".fnt"), FakeFontImage(uint16_t(size), page));
        WriteBytes(root / ("data/textures/" + page), {'d', 'd', 's'});
    }
    WriteTexture("generic");

    CRenderer& renderer = Make();
    dataFiles = std::make_unique<CFileSystem>(String(root.string().c_str()));
    resources = std::make_unique<CResourceSystem>(*dataFiles, renderer, String("local/cache"));
    // The index has to follow the texture files written above; Texture() rebuilds it for files
    // added later.
    resources->BuildTextureIndex();
    lines = std::make_unique<CLineRender>(renderer, nullptr);
    lines->Init(line_render::kProgramVertexBudget);
    lineText = std::make_unique<CLineTextTarget>(*lines);
    textReader.SetTarget(lineText.get());
    fonts = std::make_unique<CFontManager>(fontResources);
    fonts->SetDrawTarget(&textReader);

    services.menus = &menus;
    services.menuSkin = &menus;
    services.animatix = &animatix;
    services.input = &input;
    services.clocks = &clocks;
    services.sound = &sound;
    // Drawing() hands out raw pointers to lines, fonts and the textures, so those must exist by
    // now.
    forms = std::make_unique<CUIFormsManager>(services, Drawing());
    forms->MakeCurrent();
    forms->Init();

    testSkin = new CUIWindowSkin();
    testSkin->fonts[0] = String("tobrin_20");
    testSkin->transparency = 0.5f;
    testSkin->lineHeight = 10.0f;
    testSkin->gap = 4.0f;
    for (const char* key : kColourKeys)
        testSkin->colours.Insert(String(key))->value = TestSkinColor(key);
}

CUITestKit::~CUITestKit()
{
    // The skin and the forms go while the fonts, textures and drawer still exist, and the texture
    // references go back before resources is destroyed.
    testSkin = nullptr;
    forms.reset();
    for (CTextureRes* texture : m_textures)
        texture->Release();
    m_textures.clear();
    fonts->Shutdown();
    fonts.reset();
    fontResources.Clear();
    lineText.reset();
    lines.reset();
    resources.reset();
    dataFiles.reset();
    // With an error code a failed delete does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

SUIDrawing CUITestKit::Drawing() const
{
    SUIDrawing drawing;
    drawing.lines = lines.get();
    drawing.fonts = fonts.get();
    drawing.textures = &resources->textures;
    return drawing;
}

// "AV" at size 20 is 11 + 11 - 2 = 20.
float CUITestKit::TextWidth(const std::u16string& text, int size)
{
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
        width += float(size / 2 + 1);
        if (i > 0 && text[i - 1] == u'A' && text[i] == u'V')
            width -= 2.0f;
    }
    return width;
}

CUIDrawQueries CUITestKit::Draws()
{
    return CUIDrawQueries(gpu_test::CDrawRecordReader::MainFrame(*renderer), *lines, ScreenHeight());
}

void CUITestKit::NextFrame()
{
    Frame();
    textReader.Clear();
}

// The move comes first so that the press lands at the new position. One click adds three entries
// to routed.
void CUITestKit::QueueClick(Vec2 position)
{
    QueueMove(position);
    QueueKey(164, true);
    QueueKey(164, false);
}

void CUITestKit::UIFrame(float dt)
{
    NextFrame();
    clocks.Advance(dt);
    if (services.events != nullptr)
        services.events->Dispatch();
    routed.clear();
    // Taking the queue out first means that records queued by a handler wait for the next UIFrame
    // and do not disturb this loop.
    const std::vector<SQueued> queued = std::move(m_queued);
    m_queued.clear();
    for (const SQueued& record : queued)
    {
        switch (record.kind)
        {
        case SQueued::Key:
            // OnKey runs only if WantsKey claims the key; an unclaimed key still adds a false,
            // which keeps routed in step with the queue.
            routed.push_back(forms->WantsKey(record.code) && forms->OnKey(record.code, record.down));
            break;
        case SQueued::Char:
            routed.push_back(forms->OnChar(record.code));
            break;
        case SQueued::Move:
            input.mouse = record.position;
            routed.push_back(forms->OnMouseMove(record.position));
            break;
        }
    }
    forms->Update();
    forms->DestroyDeferredItems();
}

void CUITestKit::WriteTexture(const std::string& name)
{
    WriteBytes(root / ("data/textures/" + name + ".dds"), {'d', 'd', 's'});
}

CTextureRes* CUITestKit::Texture(const std::string& name)
{
    WriteTexture(name);
    resources->BuildTextureIndex();
    CTextureRes* texture = resources->textures.GetByName(String(name.c_str()));
    if (texture == nullptr)
        return nullptr;
    // Stored before the default check, so the reference is released at the end even when the
    // caller gets null.
    m_textures.push_back(texture);
    return texture == resources->textures.GetDefault() ? nullptr : texture;
}
