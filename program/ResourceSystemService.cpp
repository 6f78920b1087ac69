/*
 * Connects the resource subsystem to the application's start-up, frame and shutdown steps, and
 * adds the fonts, which it owns itself. Construction installs the data-file loaders, hands the
 * font manager to the resource set and registers clear steps for meshes and fonts; destruction
 * takes back the loaders and the font link before the fonts go. In between, calls pass on to the
 * caches and managers, while the font settings are polled from console variables and pushed on
 * when they differ. Report reads the counters of the same managers.
 */
#include "program/ResourceSystemService.h"

#include "app/ValueReaders.h"
#include "program/ProgramReport.h"
#include "console/definitions/UserInterfaceVars.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceServices.h"
#include "resources/ResourceSystem.h"

namespace
{

// The value readers' loaders (texture and shader references in data files):
// the installed resource system's managers, one new reference each.
void* LoadTextureReference(const String& path)
{
    CResourceSystem* resources = GetResourceSystem();
    return resources != nullptr ? resources->textures.Get(CPath(path)) : nullptr;
}

// Unlike the texture loader, which builds its path with the CPath constructor, this one goes
// through SetKeepCase, so the shader manager is asked for the name with its letter case as the
// data file has it. Without a resource system the reference is null.
void* LoadShaderReference(const String& path)
{
    CResourceSystem* resources = GetResourceSystem();
    if (resources == nullptr)
        return nullptr;
    CPath keepCase;
    keepCase.SetKeepCase(path.GetText());
    return resources->shaders.Get(keepCase);
}

} // namespace

// The loaders are plain functions without a context pointer, so they look up the installed
// resource system on each call and do not use m_resources.
CResourceSystemService::CResourceSystemService(CResourceSystem& resources) : m_resources(resources)
{
    SetResourceReferenceLoaders(&LoadTextureReference, &LoadShaderReference);
    m_resources.resourceSet.SetFonts(&m_fontManager);
    // Meshes go before the materials they hold, fonts before the textures
    // their pages hold; the resource set orders the steps.
    using EClearStep = CResourceSet::EClearStep;
    m_resources.resourceSet.AddManagerClearStep(EClearStep::SkinnedMesh, [this] { m_resources.skinnedMeshes.Clear(); });
    m_resources.resourceSet.AddManagerClearStep(EClearStep::Geometry, [this] { m_resources.geometries.Clear(); });
    // The font manager gives back its cached fonts before the font resources are cleared, so it
    // does not keep references into an emptied manager. The destructor keeps the same order.
    m_resources.resourceSet.AddManagerClearStep(EClearStep::Font, [this] {
        m_fontManager.ClearFonts();
        m_fontResources.Clear();
    });
}

// After this body the members go in reverse order of declaration: m_fontManager first, then the
// m_fontResources it works over. Keep the two declared in that order.
CResourceSystemService::~CResourceSystemService()
{
    SetResourceReferenceLoaders(nullptr, nullptr);
    // The shaders and pictures are the resource system's to clear; only the
    // fonts are this service's.
    m_resources.resourceSet.SetFonts(nullptr);
    m_fontManager.ClearFonts();
    m_fontResources.Clear();
}

void CResourceSystemService::LoadShaderCache()
{
    m_resources.shaderCache.Load();
}

void CResourceSystemService::SaveShaderCache()
{
    m_resources.shaderCache.Save();
}

void CResourceSystemService::LoadMaterialCache()
{
    m_resources.materialCache.Load();
}

void CResourceSystemService::SaveMaterialCache()
{
    m_resources.materialCache.Save();
}

// Without a renderer nothing is created and the flag stays as it was; within this class the flag
// serves Report alone.
void CResourceSystemService::CreateSkinProfiles()
{
    if (IRenderServices* renderer = GetResourceServices().renderer)
    {
        m_resources.skinProfiles.CreateGPU(*renderer);
        m_skinProfilesCreated = true;
    }
}

// The flag is cleared with or without a renderer, so Report then prints "none".
void CResourceSystemService::ReleaseSkinProfiles()
{
    if (IRenderServices* renderer = GetResourceServices().renderer)
        m_resources.skinProfiles.ReleaseGPU(*renderer);
    m_skinProfilesCreated = false;
}

void CResourceSystemService::InitFonts()
{
    m_fontManager.Init(&m_resources.shaders);
    ApplyFontSettings();
}

// Builds a full settings value from the variables and compares it, with the font prefix, to what
// the font manager holds. A change of ui_font_vertical_shift from 0 to 1, say, makes the two
// differ and causes one SetSettings; on the next frame they match again and nothing is done. That
// makes the call cheap enough for every frame. A new font variable has to be copied here, or
// changing it has no effect.
void CResourceSystemService::ApplyFontSettings()
{
    STextSettings settings;
    settings.rescaleWidth = ui_font_rescale_width.GetFloat();
    settings.rescaleHeight = ui_font_rescale_height.GetFloat();
    settings.rescaleKerning = ui_font_rescale_kerning.GetFloat();
    settings.multilineGap = ui_font_multiline_gap.GetFloat();
    settings.verticalMargin = ui_font_vertical_margin.GetFloat();
    settings.verticalShift = ui_font_vertical_shift.GetFloat();
    settings.buttonMode = ui_button_mode.GetInt();
    const String prefix = ui_font.GetString();
    if (!(settings == m_fontManager.GetSettings()) || prefix != m_fontManager.GetUIFontPrefix())
        m_fontManager.SetSettings(settings, prefix);
}

void CResourceSystemService::ClearFonts()
{
    m_fontManager.ClearFonts();
}

void CResourceSystemService::ShutdownFonts()
{
    m_fontManager.Shutdown();
}

void CResourceSystemService::StartResourceSet()
{
    m_resources.StartResourceSet();
}

void CResourceSystemService::ReloadFonts()
{
    // The settings go first, so that the resource set's font step works with the current ui_font
    // prefix.
    ApplyFontSettings();
    m_resources.resourceSet.ReloadFonts();
}

void CResourceSystemService::ShutdownResourceSet()
{
    m_resources.resourceSet.Shutdown();
}

void CResourceSystemService::UpdateTextures(float gameTime)
{
    m_resources.textures.UpdateAll(gameTime);
    // Polling here is what lets a changed font variable take effect without a restart or a reload.
    ApplyFontSettings();
}

void CResourceSystemService::Report(CReportWriter& out) const
{
    out.Line("shader cache entries %u, material cache entries %u", m_resources.shaderCache.ListShaders().Count(),
             m_resources.materialCache.GetCount());
    // A font whose file was refused is held but draws nothing.
    uint32_t withoutGlyphs = 0;
    m_fontResources.ForEachResource([&withoutGlyphs](const CFontRes& font) {
        withoutGlyphs += font.IsLoaded() && font.GetGlyphs().GetGlyphCount() == 0 ? 1 : 0;
    });
    out.Line("textures %u, shaders %u, materials %u, meshes %u, skinned meshes %u, fonts %u (without glyphs %u)",
             m_resources.textures.GetCount(), m_resources.shaders.GetCount(), m_resources.materials.GetCount(),
             m_resources.geometries.GetCount(), m_resources.skinnedMeshes.GetCount(), m_fontResources.GetCount(),
             withoutGlyphs);
    out.Line("shader programs created %u, shader keys missing %u, default set shaders %u",
             m_resources.shaders.GetProgramsCreated(), m_resources.shaders.GetMissingKeyCount(),
             m_resources.resourceSet.GetDefaultShaderCount());
    out.Line("skin profiles %s, material updaters %u, UI font \"%s\"", m_skinProfilesCreated ? "created" : "none",
             m_resources.materialParamUpdaters.GetSlotCount(), m_fontManager.GetUIFontPrefix().GetText());
    out.Line("shader constant tables: uploads %u", m_resources.skinProfiles.GetUploadCount());
    // What the referenced meshes' chunk materials draw with, each resource
    // once, and how many meshes a last release has let go of.
    TChunkResourceSet used;
    // The counts differ in kind: records counts every chunk, used holds each resource once. Two
    // referenced meshes of three chunks each, all drawing with one shader and one texture, give 2
    // meshes, 6 records and 2 shaders and textures.
    uint32_t meshes = 0, records = 0;
    auto collect = [&used, &meshes, &records](CGeometryBaseRes& mesh) {
        // A mesh can still be listed by its manager with no reference left; it is skipped so that
        // the line covers meshes in use.
        if (mesh.GetRefCount() <= 0)
            return;
        ++meshes;
        for (const SChunkMaterial& record : mesh.GetDescription().chunkMaterials)
        {
            ++records;
            CollectChunkResources(record, used);
        }
    };
    m_resources.geometries.ForEachResource(collect);
    m_resources.skinnedMeshes.ForEachResource(collect);
    out.Line("mesh chunk materials: %u records of %u referenced meshes, %u shaders and textures; meshes detached %u",
             records, meshes, uint32_t(used.size()), CGeometryBaseRes::GetDetachedMeshCount());
}

namespace
{
// Asked every frame by the statistics overlay: interned once.
const String& DefaultFontName()
{
    static const String name(CResourceSystemService::kDefaultFont);
    return name;
}
}

int CResourceSystemService::GetCharHeight()
{
    // The cast drops the fraction: a height of 13.9 is given as 13.
    return int(m_fontManager.GetCharHeight(DefaultFontName()));
}

int CResourceSystemService::GetLineHeight()
{
    return int(m_fontManager.GetLineHeight(DefaultFontName()));
}

void CResourceSystemService::DrawText(const char* font, const char* text, int x, int y, uint32_t colour, float scale)
{
    constexpr int kStatisticsLayer = 42;
    m_fontManager.DrawText(Vec2(float(x), float(y)), colour, text, String(font), 0, kStatisticsLayer, scale);
}
