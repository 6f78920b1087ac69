/*
 * Sets up enough of the UI to draw with, using small files written to a temporary folder instead
 * of real assets. The constructor writes those files first, then builds the layers from the bottom
 * up, each taking references or pointers to the ones before it. A benchmark keeps one SBenchUI and
 * calls NextFrame between frames to empty what the last one drew. The destructor takes the layers
 * down from the top and deletes the folder last.
 */
#pragma once

// The UI benchmarks' ground: a renderer on the null device, the primitive
// drawer, the font manager over the tests' fake bitmap fonts in a scratch
// folder, and a current forms manager with a skin whose "frame" style has
// nine 16 x 16 pieces from an atlas that answers every name.

#include "bench/render_core/BenchRendererHost.h"
#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/ResourceSystem.h"
#include "support/FakeFont.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class CBenchAtlas : public IUIAtlas
{
public:
    // The name is ignored, so each lookup succeeds with the same 16 x 16 rectangle. Resetting out
    // first clears whatever the caller had left in it.
    bool FindEntry(const String& name, CTextureRect& out) const override
    {
        out = CTextureRect();
        out.width = 16.0f;
        out.height = 16.0f;
        out.uvMax = Vec2(1, 1);
        return true;
    }
};

class CBenchAnimatix : public IUIAnimatix
{
public:
    Ptr<IUIAtlas> GetAtlas(const String&) override { return Ptr<IUIAtlas>(new CBenchAtlas()); }
};

struct SBenchUI : render_bench::SBenchRenderer
{
    SBenchUI() : SBenchRenderer(true)
    {
        // The process id keeps two benchmark programs running at once from writing to, or
        // deleting, each other's folder.
        root = std::filesystem::temp_directory_path() / ("corv_bench_ui_" + std::to_string(::getpid()));
        // The files have to exist before the file system and the texture index are made over the
        // folder. The two textures hold just three bytes, not an image.
        Write("data/fonts_unicode/generic.fnt", FakeFontImage(10, "fake_font_10.dds"));
        Write("data/textures/fake_font_10.dds", {'d', 'd', 's'});
        Write("data/textures/generic.dds", {'d', 'd', 's'});
        files = std::make_unique<CFileSystem>(String(root.string().c_str()));
        resources = std::make_unique<CResourceSystem>(*files, *renderer, String("local/cache"));
        resources->BuildTextureIndex();
        lines = std::make_unique<CLineRender>(*renderer, nullptr);
        lines->Init(line_render::kProgramVertexBudget);
        fonts = std::make_unique<CFontManager>(fontResources);
        lineText = std::make_unique<CLineTextTarget>(*lines);
        // The font manager gets a raw pointer here, so lineText has to outlive its use by fonts;
        // the destructor keeps to that.
        fonts->SetDrawTarget(lineText.get());
        SUIServices services;
        // A pointer to a member, valid as long as this object lives. The forms manager is released
        // before it.
        services.animatix = &animatix;
        SUIDrawing drawing;
        drawing.lines = lines.get();
        drawing.fonts = fonts.get();
        forms = std::make_unique<CUIFormsManager>(services, drawing);
        forms->MakeCurrent();
        skin = new CUIWindowSkin();
        skin->fonts[0] = String("generic");
        skin->SetAtlas(String("bench"));
        CUIWindowSkin::CSkinStyle& style = skin->AddStyle(String("frame"), CUIWindowSkin::STYLE_NINE_SLICE);
        // Five names and then four make up the nine pieces, "0" to "8".
        style.AddParts(String("0"), String("1"), String("2"), String("3"), String("4"));
        style.AddParts(String("5"), String("6"), String("7"), String("8"));
    }
    ~SBenchUI()
    {
        // The order matters: users go before what they use. The skin's reference is dropped before
        // the forms manager, fonts shuts down while its draw target still exists, lineText goes
        // before the lines it refers to, and resources before files. The renderer belongs to the
        // base class and so outlives them all.
        skin = nullptr;
        forms.reset();
        fonts->Shutdown();
        fonts.reset();
        fontResources.Clear();
        lineText.reset();
        lines.reset();
        resources.reset();
        files.reset();
        // With an error code remove_all reports failure without throwing a filesystem error out of
        // the destructor; at worst the folder stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read as soon as Write returns.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    void NextFrame()
    {
        // Sets the write position back to the start of the vertex pool. Without this and the
        // list's reset, each frame would add to the last one's output and the pool's fixed budget
        // would fill up.
        lines->GetVertexPool()->writeCopy->count = 0;
        renderer->GetMainFrame().GetRenderList(0).Reset();
    }

    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CLineRender> lines;
    std::unique_ptr<CLineTextTarget> lineText;
    CResourceManager<CFontRes> fontResources{String("generic")};
    std::unique_ptr<CFontManager> fonts;
    CBenchAnimatix animatix;
    std::unique_ptr<CUIFormsManager> forms;
    Ptr<CUIWindowSkin> skin;
};
