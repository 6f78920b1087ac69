/*
 * Fills a mesh's chunk materials from the material, shader and texture managers and numbers the
 * state groups that drawing can share. LoadChunkMaterials walks the records set by set, with set 0
 * first because later sets borrow from it. Each record gets its material, then its shaders, then
 * the parameters and textures those shaders ask for. Records hold plain pointers, while the
 * references behind them go to the mesh's dependency list, which DetachChunkMaterials moves out on
 * the last release. AssignStateGroups runs last, since it compares finished records with each
 * other.
 */
#include "resources/GeometryBaseRes.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/KeyValueText.h"
#include "filesystem/TextFiles.h"

#include "resources/ChunkPassPlan.h"
#include "resources/MaterialRes.h"
#include "resources/ObjectShaderParams.h"
#include "resources/RenderServices.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "resources/ResourceSystem.h"
#include "resources/ShaderRes.h"
#include "resources/SkinTranslucencyProfiles.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace
{
// Not settable by a material: BuildShaderParams handles this index apart and fills it with the
// position of the skin profile.
constexpr uint8_t kMaterialBufferIdParam = 33;
constexpr uint8_t kCubeTextureKind = 3;
CSkinTranslucencyProfiles* g_skinProfiles = nullptr;
// Relaxed access is enough because the value is only a count and no other data is published
// through it.
std::atomic<uint32_t> g_detachedMeshes{0};

// A record without a "Material" entry gives an empty name, so the search then asks for a path
// ending in "materials/".
String MaterialName(const SChunkMaterial& record)
{
    auto* found = record.stringParams.Find(String("Material"));
    return found ? found->value : String();
}

// The texture is handed out without a new reference, so a caller that keeps it adds its own. Null
// when there is no resource system or no such name in the table.
CTextureRes* BlackCube()
{
    CResourceSystem* system = GetResourceSystem();
    if (!system)
        return nullptr;
    for (uint32_t i = 0; i < CResourceSet::kNamedTextureCount; ++i)
        if (std::strcmp(CResourceSet::kNamedTextures[i], "black_cube") == 0)
            return system->resourceSet.GetNamedTexture(i);
    return nullptr;
}

}

bool CGeometryBaseRes::ReadMaterialSets()
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    TDynArray<SIniSection> sections;
    const String listPath = GetPathText() + ".matset";
    if (fileSystem == nullptr || !LoadIniFile(*fileSystem, listPath, sections))
        return false;
    const String setSection("MaterialSet");
    const String nameKey("Name");
    // Names are gathered apart from the description, so a refusal halfway through the list leaves
    // the mesh unchanged.
    std::vector<String> names;
    for (const SIniSection& section : sections)
    {
        if (section.name != setSection)
            continue;
        const auto* name = section.values.Find(nameKey);
        // A section without the key still takes a place in the list, which keeps later set numbers
        // in step with the file.
        names.push_back(name != nullptr ? name->value : String());
        // A set's materials are "<set>_<material>" in the materials
        // folders: a set name holding a folder (through ".." one outside
        // them) names none of theirs.
        if (std::strpbrk(names.back().GetText(), "/\\") != nullptr)
        {
            // The name has already been pushed, so size minus one is its zero-based set number.
            ReportRefusedFile("Material set list", listPath.GetText(),
                              "set %u is named \"%s\", which holds a folder separator", unsigned(names.size() - 1),
                              names.back().GetText());
            return false;
        }
    }
    m_description.materialSetNames = std::move(names);
    m_description.hasSetNames = !m_description.materialSetNames.empty();
    // Records lie set after set, so set 0's keep their places when sets are added. With 3 chunks
    // and 2 sets there are 6 records, and record 4 is chunk 1 of set 1.
    m_description.chunkMaterials.resize(m_description.chunks.size() * m_description.SetCount());
    return true;
}

void CGeometryBaseRes::SetSkinProfileTable(CSkinTranslucencyProfiles* table)
{
    g_skinProfiles = table;
}

void CGeometryBaseRes::LoadChunkMaterials()
{
    CResourceManager<CMaterialRes>* materials = GetResourceServices().materials;
    const uint32_t sets = m_description.SetCount();
    const uint32_t chunks = static_cast<uint32_t>(m_description.chunks.size());
    const bool skinned = IsSkinned();
    m_castsShadow = false;
    // Material(s, c) needs one record for each pair of set and chunk. With any other number
    // nothing is loaded, and the shadow flag stays false.
    if (m_description.chunkMaterials.size() != size_t(sets) * chunks)
        return;
    // Kept to recognise a failed search: a lookup that yields this same pointer counts as not
    // found.
    CMaterialRes* fallback = materials ? materials->EnsureDefault() : nullptr;

    for (uint32_t s = 0; s < sets; ++s)
        for (uint32_t c = 0; c < chunks; ++c)
        {
            SChunkMaterial& r = m_description.Material(s, c);
            String name;
            if (s == 0)
                name = MaterialName(r);
            else
            {
                // Pass flags of later sets start afresh from the kind of mesh; those of set 0 are
                // used as the record holds them.
                r.SetPassFlags(skinned ? 1 : 0);
                // Set "red" and set 0 material "body" give "red_body". Set 0's own name never
                // becomes part of a file name.
                name = m_description.materialSetNames[s] + "_" + MaterialName(m_description.Material(0, c));
            }

            CMaterialRes* material = nullptr;
            // The last path element is the mesh itself and is not a folder. For "data/ships/a"
            // this is 2, so the search tries "data/ships/materials/" and then "data/materials/".
            // The test for zero keeps the unsigned subtraction from wrapping.
            const uint32_t folders = GetPath().GetCount() > 0 ? GetPath().GetCount() - 1 : 0;
            for (uint32_t i = folders; i >= 1 && materials; --i)
            {
                std::string candidate;
                for (uint32_t k = 0; k < i; ++k)
                    candidate += std::string(GetPath()[k].GetText()) + "/";
                candidate += "materials/";
                candidate += name.GetText();
                material = materials->Get(CPath(String(candidate.c_str())));
                // At the topmost folder the result is kept even if it is the default, together
                // with its reference. Further down, a default result is given back and the search
                // goes one folder up.
                if (material != fallback || i == 1)
                    break;
                if (material)
                    material->Release();
                material = nullptr;
            }
            // With no folders the loop never ran, so the default is taken here. The added
            // reference matches the one a lookup would have brought.
            if (!material && folders == 0 && fallback)
            {
                material = fallback;
                material->AddRef(true);
            }

            // A later set without a material of its own takes over set 0's material and parameters
            // for the chunk. The default's reference is released and one on set 0's material is
            // added, so the record still accounts for exactly one. Set 0's record is already
            // resolved because the outer loop starts with it.
            if (s > 0 && material && material == fallback)
            {
                material->Release();
                SChunkMaterial& first = m_description.Material(0, c);
                r.vectorParams = first.vectorParams;
                r.stringParams = first.stringParams;
                material = first.material;
                if (material)
                    material->AddRef(true);
            }
            r.material = material;
            if (material)
                AddDependency(material);

            if (!(m_flags & kDescriptionOnly))
                PrepareChunk(r);
        }
    if (!(m_flags & kDescriptionOnly))
        AssignStateGroups();
}

void CGeometryBaseRes::PrepareChunk(SChunkMaterial& record)
{
    // The order matters: the parameters and textures to load are read from the shaders chosen in
    // this step.
    BuildChunkShaders(record);
    ApplyChunkParameters(record);
    if (record.renderLists[3] != 0)
        m_castsShadow = true;
}

void CGeometryBaseRes::DetachChunkMaterials(TDynArray<CEngineRes*>& list)
{
    // The references change hands without being released, so the resources outlive the clearing of
    // the records below.
    for (CEngineRes* dependency : m_dependencies)
        list.PushBack(dependency);
    m_dependencies.Clear();
    const uint32_t chunks = static_cast<uint32_t>(m_description.chunks.size());
    for (size_t i = 0; i < m_description.chunkMaterials.size(); ++i)
    {
        SChunkMaterial& record = m_description.chunkMaterials[i];
        ClearChunkInputs(record);
        // Index chunks is the first record of set 1. With 3 chunks and 2 sets, records 0 to 2 keep
        // their maps and 3 to 5 are emptied.
        if (chunks != 0 && i >= chunks)
        {
            record.vectorParams.Clear();
            record.stringParams.Clear();
        }
    }
}

uint32_t CGeometryBaseRes::Release()
{
    // The scope covers the count test as well as the release that follows from it.
    CTransitionScope scope(*this);
    if (m_refCount.load() != 1)
        return CRenderingRes::Release();
    TDynArray<CEngineRes*> detached;
    DetachChunkMaterials(detached);
    const uint32_t count = CRenderingRes::Release();
    // Given back only after the base class has finished its release, so materials, shaders and
    // textures are still referenced while that runs.
    ReleaseResourceList(detached);
    g_detachedMeshes.fetch_add(1, std::memory_order_relaxed);
    return count;
}

uint32_t CGeometryBaseRes::GetDetachedMeshCount()
{
    return g_detachedMeshes.load(std::memory_order_relaxed);
}

// Drops the pointers without releasing anything, since the references belong to the mesh's
// dependency list.
void ClearChunkInputs(SChunkMaterial& record)
{
    record.inputs = SChunkShaderInputs{};
    record.material = nullptr;
}

// Adds the record's shaders and textures, skipping null entries and taking no references. The
// material itself is not added.
void CollectChunkResources(const SChunkMaterial& record, TChunkResourceSet& set)
{
    for (const auto& block : record.shaders)
        for (const auto& pass : block)
            for (CShaderRes* shader : pass)
                if (shader != nullptr)
                    set.insert(shader);
    if (record.inputs.extraTexture != nullptr)
        set.insert(record.inputs.extraTexture);
    for (CTextureRes* texture : record.inputs.textures)
        if (texture != nullptr)
            set.insert(texture);
}

void CGeometryBaseRes::BuildChunkShaders(SChunkMaterial& r)
{
    const SChunkPassMaterial input = CChunkPassPlanner::FromMaterial(r.material);
    // The record's pass flags are an input here and are overwritten with the plan's result just
    // below, so a second build starts from the planned flags.
    SChunkPassPlan plan = CChunkPassPlanner::Build(input, r.passFlags);
    std::memcpy(r.passFlags, plan.passFlags, sizeof(r.passFlags));
    std::memcpy(r.blendCodes, plan.blendCodes, sizeof(r.blendCodes));
    std::memcpy(r.rasterCodes, plan.rasterCodes, sizeof(r.rasterCodes));
    std::memcpy(r.depthCodes, plan.depthCodes, sizeof(r.depthCodes));
    std::memcpy(r.renderLists, plan.renderLists, sizeof(r.renderLists));
    r.boundsMargin = plan.boundsMargin;
    r.materialScalar = plan.materialScalar;
    r.materialScalarB = plan.materialScalarB;
    r.materialScalarC = plan.materialScalarC;
    r.materialFlag2 = plan.materialFlag2;

    CShaderResManager* shaders = GetResourceServices().shaders;
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t p = 0; p < 6; ++p)
            for (uint32_t v = 0; v < 4; ++v)
            {
                // Each cell is written, also when it has no path or there is no shader manager, so
                // no pointer from an earlier load survives.
                r.shaders[b][p][v] = nullptr;
                const std::vector<String>& path = plan.shaderPaths[b][p][v];
                if (!path.empty() && shaders)
                    r.shaders[b][p][v] = shaders->Get(CShaderRes::MakePath(CChunkPassPlanner::JoinShaderPath(path)));
            }
}

namespace
{
// Every entry of the chunk's map, then every entry of the material's, which
// replaces a chunk entry of the same key.
template <class Merged, class First, class Second>
Merged MergeParams(const First& first, const Second& second)
{
    Merged merged;
    for (auto it = first.begin(); it != first.end(); ++it)
        merged[it->key] = it->value;
    for (const auto& [key, value] : second)
        merged[key] = value;
    return merged;
}
} // namespace

CGeometryBaseRes::TMergedVectors CGeometryBaseRes::MergeVectorParams(const SChunkMaterial::VectorParamMap& first,
                                                                     const CMaterialRes::ParameterMap& second)
{
    return MergeParams<TMergedVectors>(first, second);
}

CGeometryBaseRes::TMergedStrings CGeometryBaseRes::MergeStringParams(const SChunkMaterial::StringParamMap& first,
                                                                     const CMaterialRes::PropertyMap& second)
{
    return MergeParams<TMergedStrings>(first, second);
}

void CGeometryBaseRes::BuildShaderParams(SChunkShaderInputs& inputs, const TMergedVectors& mergedVectors,
                                         const std::vector<uint8_t>& indexList, const String& customParamsText)
{
    bool sawBufferId = false;
    for (uint8_t k : indexList)
    {
        // Shader records may name indices past the parameter table; these are skipped before the
        // table is read.
        if (k >= kObjectShaderParamCount)
            continue;
        const SObjectShaderParamDef& def = GetObjectShaderParam(k);
        if (def.materialSettable)
        {
            Vec4 value(def.defaultValue[0], def.defaultValue[1], def.defaultValue[2], def.defaultValue[3]);
            auto found = mergedVectors.find(String(def.name));
            if (found != mergedVectors.end())
                value = found->second;
            inputs.params.push_back({value, k});
        }
        else if (k == kMaterialBufferIdParam)
            sawBufferId = true;
    }
    // Done after the loop, so the profile is looked up once. Without a profile table the position
    // is 0.
    if (sawBufferId)
    {
        CSkinTranslucencyProfiles::FillFromMaterial(inputs.skinProfile, mergedVectors, customParamsText);
        float position = g_skinProfiles ? g_skinProfiles->FindOrAdd(inputs.skinProfile) : 0.0f;
        inputs.params.push_back({Vec4(position, 0, 0, 0), kMaterialBufferIdParam});
    }
    // AssignStateGroups compares parameter values place by place without looking at the index, so
    // equal chunks need the same order. If 12, 33 and 5 were seen, with 12 and 5 settable, the
    // pushes are 12, 5, 33 and the result is 5, 12, 33.
    std::stable_sort(inputs.params.begin(), inputs.params.end(),
                     [](const SMaterialParamOverride& a, const SMaterialParamOverride& b) { return a.index < b.index; });
}

namespace
{
// The texture a binding names: the merged strings' value under its key,
// else its default.
String BindingTextureName(const CGeometryBaseRes::TMergedStrings& mergedStrings, const SShaderTextureBinding& binding)
{
    auto found = mergedStrings.find(binding.key);
    return found != mergedStrings.end() ? found->second : binding.defaultTexture;
}
} // namespace

void CGeometryBaseRes::LoadExtraTexture(SChunkShaderInputs& inputs, const TMergedStrings& mergedStrings,
                                        const SShaderTextureBinding* binding)
{
    CResourceManager<CTextureRes>* textures = GetResourceServices().textures;
    if (binding && textures)
        inputs.extraTexture = textures->GetByName(BindingTextureName(mergedStrings, *binding));
}

void CGeometryBaseRes::LoadSlotTextures(SChunkShaderInputs& inputs, const TMergedStrings& mergedStrings,
                                        const SShaderTextureBinding* const (&bindings)[SChunkShaderInputs::kSlotCount])
{
    CResourceManager<CTextureRes>* textures = GetResourceServices().textures;
    for (uint32_t s = 0; s < SChunkShaderInputs::kSlotCount; ++s)
    {
        // A slot that is not taken keeps the null of the freshly reset inputs.
        if (!bindings[s] || !textures)
            continue;
        CTextureRes* texture = textures->GetByName(BindingTextureName(mergedStrings, *bindings[s]));
        // An environment slot must end up with a cube texture, so a missing texture, the manager's
        // default and any other kind are all replaced.
        if (bindings[s]->key == String("EnvMap") &&
            (!texture || texture == textures->GetDefault() || texture->GetTextureKind() != kCubeTextureKind))
        {
            if (texture)
                texture->Release();
            texture = BlackCube();
            // BlackCube lends its texture, so a reference is added to make this slot like the
            // others. If there is no black cube, the slot stays null.
            if (texture)
                texture->AddRef(true);
        }
        // Should several slots carry this key, the last one sets the diffuse slot.
        if (bindings[s]->key == String("Diffuse"))
            inputs.diffuseSlot = static_cast<uint8_t>(s);
        inputs.textures[s] = texture;
    }
}

void CGeometryBaseRes::ApplyChunkParameters(SChunkMaterial& r)
{
    IRenderServices* renderer = GetResourceServices().renderer;
    // Shared empty maps let a record without a material go through the same merge, leaving just
    // the chunk's own entries.
    static const CMaterialRes::ParameterMap kNoParameters;
    static const CMaterialRes::PropertyMap kNoProperties;
    // The material's entries win over the chunk's.
    const TMergedVectors vectors = MergeVectorParams(r.vectorParams, r.material ? r.material->GetParameters() : kNoParameters);
    // Not const, because the "CustomParams" lookup further down uses operator[], which inserts an
    // empty entry when the key is absent.
    TMergedStrings strings = MergeStringParams(r.stringParams, r.material ? r.material->GetProperties() : kNoProperties);

    std::vector<uint8_t> indices;
    const SShaderTextureBinding* extraBinding = nullptr;
    const SShaderTextureBinding* slotBindings[SChunkShaderInputs::kSlotCount] = {};
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t p = 0; p < 6; ++p)
        {
            // Variant 0 alone decides which inputs a block and pass need.
            CShaderRes* shader = r.shaders[b][p][0];
            if (!shader)
                continue;
            const SShaderRecord* record = renderer ? renderer->GetShaderRecord(shader->GetRenderHandle()) : nullptr;
            if (record)
            {
                // Several shaders may read the same parameter. The search keeps each index once,
                // or the parameter would be pushed once per shader.
                for (uint8_t index : record->parameters)
                    if (std::find(indices.begin(), indices.end(), index) == indices.end())
                        indices.push_back(index);
                // The first shader in block and pass order that uses the extra slot decides its
                // key and default, and the pixel slots below follow the same rule. The pointers
                // refer to the renderer's records and are used only within this call.
                if (!extraBinding && record->vertexSlot.used)
                    extraBinding = &record->vertexSlot;
                for (uint32_t s = 0; s < SChunkShaderInputs::kSlotCount; ++s)
                    if (!slotBindings[s] && record->pixelSlots[s].used)
                        slotBindings[s] = &record->pixelSlots[s];
            }
            // References obtained by BuildChunkShaders for these variants are handed to the
            // dependency list here.
            for (uint32_t v = 0; v < 4; ++v)
                if (r.shaders[b][p][v])
                    AddDependency(r.shaders[b][p][v]);
        }

    // Reset first, since BuildShaderParams appends and a second run would otherwise double the
    // parameters.
    SChunkShaderInputs& in = r.inputs;
    in = SChunkShaderInputs{};
    const String custom = strings[String("CustomParams")];
    BuildShaderParams(in, vectors, indices, custom);
    LoadExtraTexture(in, strings, extraBinding);
    LoadSlotTextures(in, strings, slotBindings);
    if (in.extraTexture)
        AddDependency(in.extraTexture);
    for (CTextureRes* texture : in.textures)
        if (texture)
            AddDependency(texture);
}

// Chunks get the same group id in a pass as long as each matches the record visited just before
// it. Ids start at 0 and grow by one at each difference, so a pass's count ends as its highest id.
// If in pass 0 the second of three chunks equals the first and the third differs, the ids are 0,
// 0, 1 and the count is 1.
void CGeometryBaseRes::AssignStateGroups()
{
    IRenderServices* renderer = GetResourceServices().renderer;
    std::memset(m_passGroupCounts, 0, sizeof(m_passGroupCounts));
    const uint32_t sets = m_description.SetCount();
    const uint32_t chunks = static_cast<uint32_t>(m_description.chunks.size());
    // Carried across passes and sets, so the first chunk of a pass is compared with the last chunk
    // visited before it. Only the very first record has nothing to compare with.
    const SChunkMaterial* previous = nullptr;
    for (uint32_t s = 0; s < sets; ++s)
        for (uint32_t p = 0; p < 6; ++p)
            for (uint32_t c = 0; c < chunks; ++c)
            {
                SChunkMaterial& r = m_description.Material(s, c);
                SGeometryChunk& chunk = m_description.chunks[c];
                // Bounds and sort value belong to the chunk and not to a set or pass, so they are
                // set on one visit, from set 0. Without this test a margin of 2 would be added
                // again in each of the 6 passes.
                if (s == 0 && p == 0)
                {
                    float m = r.boundsMargin;
                    chunk.bounds.min -= Vec3(m, m, m);
                    chunk.bounds.max += Vec3(m, m, m);
                    bool sortable = r.material && (r.material->GetSettings().Flags2 & 0x04);
                    // The material's sort value counts only when its flag bit 0x04 is set; other
                    // chunks, and those without a material, get -2.
                    chunk.sortValue = sortable ? static_cast<float>(r.material->GetSettings().SortValue) : -2.0f;
                }
                if (previous)
                {
                    CShaderRes* shader = r.shaders[0][p][0];
                    // A chunk without a block 0 shader in this pass begins a new group whatever
                    // its neighbour holds.
                    bool newGroup = !shader;
                    const SShaderRecord* record =
                        shader && renderer ? renderer->GetShaderRecord(shader->GetRenderHandle()) : nullptr;
                    const SShaderRecord* previousRecord = previous->shaders[0][p][0] && renderer
                                                              ? renderer->GetShaderRecord(previous->shaders[0][p][0]->GetRenderHandle())
                                                              : nullptr;
                    if (!newGroup && record)
                    {
                        // Textures are compared only in slots this shader reads, so a difference
                        // in an unused slot does not split a group.
                        if (record->vertexSlot.used && r.inputs.extraTexture != previous->inputs.extraTexture)
                            newGroup = true;
                        for (uint32_t i = 0; i < SChunkShaderInputs::kSlotCount; ++i)
                            if (record->pixelSlots[i].used && r.inputs.textures[i] != previous->inputs.textures[i])
                                newGroup = true;
                        if (previousRecord && previousRecord->parameters.Count() != record->parameters.Count())
                            newGroup = true;
                    }
                    // Sizes are compared first so that the loop below can index both lists safely.
                    if (r.inputs.params.size() != previous->inputs.params.size())
                        newGroup = true;
                    else
                        for (size_t i = 0; i < r.inputs.params.size(); ++i)
                        {
                            const Vec4& a = r.inputs.params[i].value;
                            const Vec4& b = previous->inputs.params[i].value;
                            if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w)
                                newGroup = true;
                        }
                    // Compares the pointers of all blocks, passes and variants, so a difference in
                    // another pass also starts a new group in this one.
                    if (std::memcmp(r.shaders, previous->shaders, sizeof(r.shaders)) != 0)
                        newGroup = true;
                    // Finds the previous record's chunk from its place in the array: with 3
                    // chunks, record 4 belongs to chunk 4 % 3 = 1.
                    const SGeometryChunk& previousChunk =
                        m_description.chunks[(previous - m_description.chunkMaterials.data()) % chunks];
                    if (chunk.baseVertex != previousChunk.baseVertex)
                        newGroup = true;
                    if (newGroup)
                        ++m_passGroupCounts[p];
                }
                // Stored after the count may have grown, so the chunk that differs is the first
                // member of the new group.
                r.groupIds[p] = m_passGroupCounts[p];
                previous = &r;
            }
}
