/*
 * Decides how a chunk with a given material is drawn: render lists, state codes, flags and shader
 * paths per pass. Build gathers the settings into an SContext, fills in defaults and picks a
 * planner function by shader name; that function writes keyword lists and overrides codes, and
 * PlanShaders then turns the lists into paths. A pass whose keyword list is empty gets no shader.
 * Keywords become path components in the order they are added, so moving an Add call changes which
 * shader is asked for. ListShaderPaths runs the same Build over a material cache.
 */
#include "resources/ChunkPassPlan.h"

#include "core/DynArray.h"
#include "core/StringOps.h"
#include "resources/MaterialCache.h"
#include "resources/MaterialKeywords.h"
#include "resources/MaterialRes.h"
#include "resources/RenderServices.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace
{
// The material keywords' texts (MaterialKeywords.h), for the constant
// tables below.
using MK = EMaterialKeyword;
constexpr const char* Kw(MK id) { return MaterialKeywordText(id); }

// Keywords that shadow passes keep.
constexpr const char* kGeometryKeywords[] = {
    Kw(MK::UseAlphaTest), Kw(MK::UseBaseUvScroll), Kw(MK::UseWind), Kw(MK::UseGeometryDistortion),
    Kw(MK::UseGeometryDistortionDir), Kw(MK::UseGeometryDistortionMask), Kw(MK::UseGeometryRgbDistortion),
};
// The array takes its size from its entries, so adding or dropping one stops the build until this
// count is changed too; the other table asserts work the same way.
static_assert(sizeof(kGeometryKeywords) / sizeof(kGeometryKeywords[0]) == 7);

// Keywords that the mirror pass keeps: the geometry keywords, then these.
constexpr const char* kMirrorOnlyKeywords[] = {
    Kw(MK::UseBlend), Kw(MK::UseColoringDiffuse), Kw(MK::UseColoringDiffuseLayer), Kw(MK::UseDetail),
    Kw(MK::DetailBlendMultiply), Kw(MK::UseVertexColor), Kw(MK::UseVertexColorBAsAlpha), Kw(MK::UseColoring),
    Kw(MK::UseLayer), Kw(MK::UseLayerUvScroll), Kw(MK::UseEmissivemap), Kw(MK::UseEmissiveUvScroll),
    Kw(MK::UseEmissiveAlphaTest),
};
static_assert(sizeof(kGeometryKeywords) / sizeof(kGeometryKeywords[0]) +
                  sizeof(kMirrorOnlyKeywords) / sizeof(kMirrorOnlyKeywords[0]) ==
              20);

// Indexed by dissolveMode, so the order is fixed; the null at 0 means no dissolve.
constexpr const char* kDissolveKeywords[] = {nullptr, Kw(MK::Dissolve), Kw(MK::DissolveFromDiffuse),
                                             Kw(MK::DissolveFromScreenPosition)};
static_assert(sizeof(kDissolveKeywords) / sizeof(kDissolveKeywords[0]) == 4);

// Indexed by pass. Build copies both tables into the plan before the planner function runs, so an
// entry lasts only where that function writes nothing.
constexpr uint8_t kDefaultBlendCodes[] = {1, 2, 0, 0, 0, 2};
constexpr uint8_t kDefaultDepthCodes[] = {0, 4, 0, 0, 2, 0};
static_assert(sizeof(kDefaultBlendCodes) == SChunkPassPlan::kPassCount);
static_assert(sizeof(kDefaultDepthCodes) == SChunkPassPlan::kPassCount);

// One cell of the opaque decision table: a render list or depth code that
// may depend on the material.
enum class ECell : uint8_t
{
    Keep,          // the value set before the table stays
    Const,         // a
    IfLit,         // lit ? a : b
    IfAlphaTest34, // A is 3 or 4 ? a : b
    PlusT,         // a + 1 when Kw(MK::UseAlphaTest) is a custom keyword
    IfFlag04,      // biased-shadow flag ? a : b
    IfFlag08,      // shadow flag ? a : b
    BlendList,     // A is 2 or 4 ? (kind 6 ? 23 : 22) : 21
};

struct SCell
{
    ECell kind;
    int32_t a = 0;
    int32_t b = 0;
};

constexpr SCell C(int32_t a) { return {ECell::Const, a, 0}; }

struct SOpaqueRow
{
    bool alphaNonZero;
    uint8_t kinds[2];          // 0: any kind (the last row of each alpha group)
    SCell lists[6];
    SCell depth0;
    SCell depth1;
};

constexpr SCell kKeep{ECell::Keep};

// Searched from the top and the first match wins, so the any-kind row must stay last in its alpha
// group or it would hide the rows after it. A lit kind 5 with alpha mode 0 takes the fourth row:
// lists 6, 17, 0, 0, 26, 1 and depth codes 13 and 4.
constexpr SOpaqueRow kOpaqueRows[] = {
    {true, {1, 1}, {{ECell::IfAlphaTest34, 14, 0}, C(24), C(0), C(0), C(0), C(0)}, C(16), C(5)},
    {true, {0, 0}, {{ECell::IfAlphaTest34, 15, 0}, {ECell::BlendList}, C(0), C(0), C(0), C(0)}, C(15), C(23)},
    {false, {1, 12}, {C(5), C(16), C(0), C(0), C(26), C(1)}, {ECell::IfLit, 11, 12}, C(4)},
    {false, {5, 5}, {C(6), C(17), C(0), C(0), C(26), C(1)}, {ECell::IfLit, 13, 14}, C(4)},
    {false, {11, 11}, {C(8), C(19), {ECell::IfFlag04, 45, 0}, C(0), C(0), C(0)}, {ECell::IfLit, 11, 12}, kKeep},
    {false, {13, 13}, {C(7), C(18), C(0), C(0), C(26), C(1)}, C(10), C(2)},
    {false, {9, 9}, {{ECell::PlusT, 12}, C(19), C(0), C(0), C(0), {ECell::PlusT, 3}}, {ECell::IfLit, 17, 18}, kKeep},
    {false, {0, 0}, {{ECell::PlusT, 9}, C(19), {ECell::IfFlag04, 45, 0}, {ECell::IfFlag08, 46, 0}, C(26),
                     {ECell::PlusT, 1}}, kKeep, kKeep},
};
static_assert(sizeof(kOpaqueRows) / sizeof(kOpaqueRows[0]) == 8);

// Translucent materials by kind: render list of pass 0, depth code of pass 0
// and an extra keyword; 0 / null keep what was set.
struct STranslucentKind
{
    uint8_t kind;
    int32_t list0;
    uint8_t depth0;
    const char* keyword;
};

// Applied by PlanTranslucent over its defaults, list 29 and depth code 31: kind 3 keeps the list
// and takes depth 36, kind 4 takes list 33 and keeps the depth. Kinds not listed keep both.
constexpr STranslucentKind kTranslucentKinds[] = {
    {1, 32, 2, nullptr}, {12, 32, 2, nullptr}, {2, 33, 37, nullptr}, {3, 0, 36, nullptr},
    {4, 33, 0, nullptr}, {5, 31, 33, Kw(MK::Weapon2)}, {7, 36, 2, Kw(MK::UseLdrEncode)},
};
static_assert(sizeof(kTranslucentKinds) / sizeof(kTranslucentKinds[0]) == 7);

// What the planner functions share during one Build call. m refers to the caller's settings, so a
// context must not outlive them.
struct SContext
{
    const SChunkPassMaterial& m;
    std::vector<String> custom;
    bool skinned;
    bool lit;
    bool fog;
    bool mood;
    bool refraction;
    bool mirror;
    bool alphaTestKeyword;
    uint32_t alpha;
    uint8_t blendCode;

    bool HasCustom(const char* keyword) const
    {
        return std::find(custom.begin(), custom.end(), String(keyword)) != custom.end();
    }
};

// Returns the number a cell stands for; kept is the value already in the plan, which Keep hands
// back. With the alpha test keyword, PlusT 9 gives 10. BlendList gives 21 for alpha mode 1, 22 for
// mode 2, and 23 for mode 2 with kind 6.
int32_t Evaluate(const SCell& cell, const SContext& x, int32_t kept)
{
    switch (cell.kind)
    {
    case ECell::Keep: return kept;
    case ECell::Const: return cell.a;
    case ECell::IfLit: return x.lit ? cell.a : cell.b;
    case ECell::IfAlphaTest34: return (x.alpha == 3 || x.alpha == 4) ? cell.a : cell.b;
    case ECell::PlusT: return cell.a + (x.alphaTestKeyword ? 1 : 0);
    case ECell::IfFlag04: return (x.m.flags & 0x04) ? cell.a : cell.b;
    case ECell::IfFlag08: return (x.m.flags & 0x08) ? cell.a : cell.b;
    case ECell::BlendList:
        return (x.alpha == 2 || x.alpha == 4) ? (x.m.shaderType == 6 ? 23 : 22) : 21;
    }
    return kept;
}

void Add(std::vector<String>& list, const char* keyword, bool when = true)
{
    if (when)
        list.push_back(String(keyword));
}

void AddAll(std::vector<String>& list, const std::vector<String>& keywords)
{
    list.insert(list.end(), keywords.begin(), keywords.end());
}

// Builds the keyword lists in full, then empties those that the alpha mode and flags rule out,
// then sets the codes and lets the matching kOpaqueRows row override them.
void PlanOpaque(SContext& x, SChunkPassPlan& plan, const String& name)
{
    auto& L = plan.keywords;
    const uint8_t kind = x.m.shaderType;
    const uint32_t A = x.alpha;
    L[0] = {name, String(Kw(MK::OnlyNormals))};
    L[1] = {name};
    L[2] = {String(Kw(MK::Shadow)), String(Kw(MK::BiasLightDir))};
    L[3] = {String(Kw(MK::Shadow))};
    L[4] = {String(Kw(MK::Outline))};
    L[5] = {String(Kw(MK::MirrorMesh))};
    if (x.skinned)
        for (auto& list : L)
            Add(list, Kw(MK::Skinned));
    Add(L[0], Kw(MK::Hud), kind == 12);
    Add(L[1], Kw(MK::Hud), kind == 12);
    Add(L[0], Kw(MK::NoLighting), !x.lit);
    Add(L[1], Kw(MK::NoLighting), !x.lit);
    // The alpha modes split between the passes: 1 tests alpha in the colour pass, 2 blends there,
    // 3 tests in both pass 0 and colour, 4 tests in pass 0 and blends in colour.
    Add(L[0], Kw(MK::UseAlphaTest), A == 3 || A == 4);
    Add(L[1], Kw(MK::Fog), x.fog);
    Add(L[1], Kw(MK::MoodColor), x.mood);
    Add(L[1], Kw(MK::AlphaBlend), A == 2 || A == 4);
    Add(L[1], Kw(MK::UseAlphaTest), A == 1 || A == 3);
    Add(L[1], Kw(MK::DiffusePointFiltering), x.m.diffuseFiltering == 1);
    Add(L[1], Kw(MK::BlockSunShafts), A == 0 && (x.m.flags & 0x40));
    Add(L[1], Kw(MK::AllowMirror), x.mirror);
    Add(L[1], Kw(MK::DetailBlendMultiply), x.m.detailBlendMode == 1);
    // Keywords are added in the table's order, not the material's, so two materials that list the
    // same ones differently still share one shadow shader.
    for (const char* keyword : kGeometryKeywords)
        if (x.HasCustom(keyword))
        {
            Add(L[2], keyword);
            Add(L[3], keyword);
        }
    for (const char* keyword : kGeometryKeywords)
        Add(L[5], keyword, x.HasCustom(keyword));
    for (const char* keyword : kMirrorOnlyKeywords)
        Add(L[5], keyword, x.HasCustom(keyword));
    AddAll(L[0], x.custom);
    AddAll(L[1], x.custom);
    // Left out when the material names the keyword itself, since AddAll has just put it in both
    // lists and a second copy would make another path.
    bool noOcclusion = (kind == 1 || kind == 5 || kind == 12 || kind == 13) && !x.HasCustom(Kw(MK::NoAmbientOcclusion));
    Add(L[0], Kw(MK::NoAmbientOcclusion), noOcclusion);
    Add(L[1], Kw(MK::NoAmbientOcclusion), noOcclusion);
    // Emptying comes after all the adds, because a later Add would bring the pass back. A non-zero
    // alpha mode has no shadow passes, and modes other than 3 and 4 have no pass 0 either.
    if (A != 0)
    {
        L[2].clear();
        L[3].clear();
        if (A != 3 && A != 4)
            L[0].clear();
    }
    if (!(x.m.flags & 0x04))
        L[2].clear();
    if (!(x.m.flags & 0x08))
        L[3].clear();
    // Shadow caster only: pass 0, colour and mirror go, while the shadow and outline lists stay as
    // they are.
    if (x.m.flags & 0x20)
    {
        L[0].clear();
        L[1].clear();
        L[5].clear();
    }

    // Keep cells preserve these values, so they must be set before the table is read. Kind 3 with
    // alpha mode 0 ends with depth code 22 in pass 1 this way; with another alpha mode the table
    // replaces it by 23.
    plan.depthCodes[0] = x.lit ? 8 : 9;
    plan.depthCodes[2] = 0;
    plan.depthCodes[3] = 0;
    plan.depthCodes[4] = 2;
    plan.blendCodes[0] = 1;
    plan.depthCodes[1] = kind == 3 ? 22 : 21;
    plan.blendCodes[1] = A != 0 ? 2 : 1;

    for (const SOpaqueRow& row : kOpaqueRows)
    {
        if (row.alphaNonZero != (A != 0))
            continue;
        if (row.kinds[0] != 0 && kind != row.kinds[0] && kind != row.kinds[1])
            continue;
        for (uint32_t p = 0; p < SChunkPassPlan::kPassCount; ++p)
            plan.renderLists[p] = Evaluate(row.lists[p], x, plan.renderLists[p]);
        plan.depthCodes[0] = static_cast<uint8_t>(Evaluate(row.depth0, x, plan.depthCodes[0]));
        plan.depthCodes[1] = static_cast<uint8_t>(Evaluate(row.depth1, x, plan.depthCodes[1]));
        break;
    }
    // Refraction uses code 2 whatever the blend mode is; other materials take the preset of their
    // blend mode.
    if (A != 0)
        plan.blendCodes[1] = x.refraction ? 2 : x.blendCode;
}

// Uses pass 0, plus pass 4 for the outline. Lit materials get pass flag 0x04, which sends
// PlanShaders down its forward-lit branch with four variants; unlit ones go through its per-pass
// loop.
void PlanTranslucent(SContext& x, SChunkPassPlan& plan, const String& name)
{
    auto& L = plan.keywords;
    L[0] = {name};
    L[4] = {String(Kw(MK::Outline))};
    Add(L[0], Kw(MK::Skinned), x.skinned);
    Add(L[4], Kw(MK::Skinned), x.skinned);
    Add(L[0], Kw(MK::BlendModeAdd), (x.fog || x.refraction) && x.m.blendMode != 0);
    Add(L[0], Kw(MK::Fog), x.fog);
    Add(L[0], Kw(MK::MoodColor), x.mood);
    Add(L[0], Kw(MK::Refraction), x.refraction);
    Add(L[0], Kw(MK::NoLighting), !x.lit);
    Add(L[0], Kw(MK::AllowMirror), x.mirror);
    Add(L[0], Kw(MK::DetailBlendMultiply), x.m.detailBlendMode == 1);
    AddAll(L[0], x.custom);
    const int32_t lists[] = {29, 0, 0, 0, 26, 0};
    std::copy(lists, lists + 6, plan.renderLists);
    plan.depthCodes[0] = 31;
    // Or-ed in, because Build has already stored the skinned, wind and material bits here.
    plan.passFlags[0] |= (x.lit ? 0x04 : 0) | (x.refraction ? 0x02 : 0);
    plan.blendCodes[0] = x.refraction ? 2 : x.blendCode;
    for (const STranslucentKind& k : kTranslucentKinds)
        if (k.kind == x.m.shaderType)
        {
            if (k.list0)
                plan.renderLists[0] = k.list0;
            if (k.depth0)
                plan.depthCodes[0] = k.depth0;
            if (k.keyword)
                Add(L[0], k.keyword);
        }
}

// Only the colour pass is used; PlanShaders finds the other lists empty and leaves those passes
// undrawn.
void PlanSunShaftBlocker(SContext& x, SChunkPassPlan& plan, const String& name)
{
    plan.keywords[1] = {name};
    Add(plan.keywords[1], Kw(MK::Skinned), x.skinned);
    AddAll(plan.keywords[1], x.custom);
    plan.renderLists[1] = 27;
    plan.depthCodes[1] = 25;
    plan.blendCodes[1] = 6;
}

// A single pass that is forward-lit whether or not the lit flag is set. The skinned flag adds no
// keyword here.
void PlanWater(SContext& x, SChunkPassPlan& plan, const String& name)
{
    auto& L0 = plan.keywords[0];
    L0 = {name};
    Add(L0, Kw(MK::Fog), x.fog);
    Add(L0, Kw(MK::MoodColor), x.mood);
    Add(L0, Kw(MK::AllowMirror), x.mirror);
    AddAll(L0, x.custom);
    plan.renderLists[0] = 29;
    plan.depthCodes[0] = 31;
    plan.blendCodes[0] = x.refraction ? 2 : x.blendCode;
    plan.passFlags[0] |= x.refraction ? 0x06 : 0x04;
}

// Leaves the blend codes at Build's defaults, 1 for pass 0 and 2 for pass 1. List 9, used outside
// kind 8, is among those that PlanShaders gives dissolve paths; list 11 is not.
void PlanWaterOpaque(SContext& x, SChunkPassPlan& plan, const String& name)
{
    auto& L = plan.keywords;
    bool screenSpace = x.m.shaderType == 8;
    L[0] = {name, String(Kw(MK::OnlyNormals))};
    L[1] = {name};
    Add(L[0], Kw(MK::WaterScreenSpace), screenSpace);
    Add(L[1], Kw(MK::WaterScreenSpace), screenSpace);
    Add(L[1], Kw(MK::Fog), x.fog);
    Add(L[1], Kw(MK::MoodColor), x.mood);
    Add(L[1], Kw(MK::AllowMirror), x.mirror);
    Add(L[1], Kw(MK::NoLighting), !x.lit);
    AddAll(L[1], x.custom);
    AddAll(L[0], x.custom);
    plan.renderLists[0] = screenSpace ? 11 : 9;
    plan.renderLists[1] = screenSpace ? 20 : 19;
    plan.depthCodes[0] = screenSpace ? 19 : (x.lit ? 8 : 9);
    plan.depthCodes[1] = screenSpace ? 24 : 21;
}

// Ignores the context: neither skinning, fog nor custom keywords reach the keyword list.
void PlanWaterMask(SContext&, SChunkPassPlan& plan, const String& name)
{
    plan.keywords[0] = {name};
    plan.renderLists[0] = 28;
    plan.depthCodes[0] = 20;
    plan.blendCodes[0] = 0;
}

using PlanFunction = void (*)(SContext&, SChunkPassPlan&, const String&);

struct SShaderKind
{
    const char* name;
    PlanFunction plan;
};

constexpr SShaderKind kShaderKinds[] = {
    {Kw(MK::Opaque), PlanOpaque},
    {Kw(MK::Translucent), PlanTranslucent},
    {Kw(MK::InvisibleSunShaftBlocker), PlanSunShaftBlocker},
    {Kw(MK::Water), PlanWater},
    {Kw(MK::WaterOpaque), PlanWaterOpaque},
    {Kw(MK::WaterMask), PlanWaterMask},
};
static_assert(sizeof(kShaderKinds) / sizeof(kShaderKinds[0]) == 6);

// Works on a copy, so the caller's list can go on to serve as the base of other paths.
std::vector<String> With(std::vector<String> list, const char* keyword)
{
    list.push_back(String(keyword));
    return list;
}

// Must run after the planner function, since it reads the keyword lists, the render lists and pass
// flag 0x04. The forward-lit branch plans no dissolve paths.
void PlanShaders(const SContext& x, SChunkPassPlan& plan)
{
    const bool instancing = !x.skinned && (x.m.flags2 & 0x01);
    const auto& L = plan.keywords;
    if ((plan.passFlags[0] & 0x04) && !L[0].empty())
    {
        for (uint32_t v = 0; v < SChunkPassPlan::kVariantCount; ++v)
        {
            // The bits of v choose the keywords: 0 none, 1 ambient cube, 2 local lights, 3 ambient
            // cube and then local lights.
            std::vector<String> path = L[0];
            if (v & 1)
                path.push_back(String(Kw(MK::AmbientCube)));
            if (v & 2)
                path.push_back(String(Kw(MK::FwLocalLights)));
            // Must come before the move below, after which path can no longer be relied on to hold
            // the keywords.
            if (instancing)
                plan.shaderPaths[2][0][v] = With(path, Kw(MK::Instancing));
            plan.shaderPaths[0][0][v] = std::move(path);
        }
        if (!L[4].empty())
            for (uint32_t v = 0; v < SChunkPassPlan::kVariantCount; ++v)
                plan.shaderPaths[0][4][v] = L[4];
        if (x.m.shaderType == 8 && !L[1].empty())
            plan.shaderPaths[0][1][0] = L[1];
        return;
    }
    const char* dissolve = x.m.dissolveMode < 4 ? kDissolveKeywords[x.m.dissolveMode] : nullptr;
    for (uint32_t p = 0; p < SChunkPassPlan::kPassCount; ++p)
    {
        // An emptied list also takes the pass off its render list, whatever the planner function
        // stored there.
        if (L[p].empty())
        {
            plan.renderLists[p] = 0;
            continue;
        }
        plan.shaderPaths[0][p][0] = L[p];
        // Pass 0's list decides dissolve for all passes. If pass 0 had no keywords, its list is
        // already 0 by now, so no pass gets a dissolve path.
        int32_t list0 = plan.renderLists[0];
        if (dissolve && (list0 == 5 || list0 == 6 || list0 == 9 || list0 == 10))
        {
            plan.shaderPaths[1][p][0] = With(L[p], dissolve);
            // Dissolve comes before instancing in the path, and the outline pass has no instanced
            // form.
            if (instancing && p != 4)
                plan.shaderPaths[3][p][0] = With(plan.shaderPaths[1][p][0], Kw(MK::Instancing));
        }
        if (instancing && p != 4)
            plan.shaderPaths[2][p][0] = With(L[p], Kw(MK::Instancing));
    }
}

// Null for a missing map or name. Otherwise the pointer leads into the material's own map and is
// good only while that entry exists.
const Vec4* FindParameter(const std::map<String, Vec4>* parameters, const char* name)
{
    if (!parameters)
        return nullptr;
    auto it = parameters->find(String(name));
    return it == parameters->end() ? nullptr : &it->second;
}
}

float CChunkPassPlanner::BoundsMargin(const std::vector<String>& keywords, const std::map<String, Vec4>* parameters)
{
    auto has = [&](const char* k) { return std::find(keywords.begin(), keywords.end(), String(k)) != keywords.end(); };
    // Tested first, so a material with both distortion keywords gets this margin alone. Before any
    // direction is applied, a y of -0.5 gives 3 * 0.5 = 1.5, and a missing parameter gives 3.
    if (has(Kw(MK::UseGeometryDistortion)))
    {
        const Vec4* distort = FindParameter(parameters, Kw(MK::FGeometryDistortParams));
        float d = distort ? 3.0f * std::fabs(distort->y) : 3.0f;
        if (has(Kw(MK::UseGeometryDistortionDir)))
            if (const Vec4* dir = FindParameter(parameters, Kw(MK::FGeometryDistortDir)))
                return d * std::max(dir->x, std::max(dir->y, dir->z));
        return d;
    }
    if (has(Kw(MK::UseGeometryRgbDistortion)))
    {
        const Vec4 kAmplitudeDefault(1, 1, 1, 1);
        const Vec4 kDirectionDefault(0, 0, 1, 0);
        const Vec4* a = FindParameter(parameters, "fGeometryRGBDistortAmplitude");
        const Vec4* r = FindParameter(parameters, Kw(MK::FGeometryRGBDistortDirR));
        const Vec4* g = FindParameter(parameters, Kw(MK::FGeometryRGBDistortDirG));
        const Vec4* b = FindParameter(parameters, Kw(MK::FGeometryRGBDistortDirB));
        const Vec4& A = a ? *a : kAmplitudeDefault;
        const Vec4& R = r ? *r : kDirectionDefault;
        const Vec4& G = g ? *g : kDirectionDefault;
        const Vec4& B = b ? *b : kDirectionDefault;
        float axes[3][3] = {{R.x, G.x, B.x}, {R.y, G.y, B.y}, {R.z, G.z, B.z}};
        float margin = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Absolute values are summed as the worst case, with all three channels pushing the
            // same way. With no parameters, x and y give 0 and z gives 1 + 1 + 1, so the margin is
            // 3.
            float m = std::fabs(A.x) * std::fabs(axes[axis][0]) + std::fabs(A.y) * std::fabs(axes[axis][1]) +
                      std::fabs(A.z) * std::fabs(axes[axis][2]);
            margin = axis == 0 ? m : std::max(margin, m);
        }
        return margin;
    }
    // Other movement keywords, wind among them, add no margin.
    return 0.0f;
}

SChunkPassPlan CChunkPassPlanner::Build(const SChunkPassMaterial& m, const uint8_t currentFlags[6])
{
    SChunkPassPlan plan;
    // The values follow SContext's field order, so a new field needs its place here too.
    SContext x{m, {}, false, false, false, false, false, false, false, 0, 1};
    if (!m.customParams.IsEmpty())
    {
        TDynArray<String> pieces;
        SplitString(m.customParams, String(","), pieces);
        for (const String& piece : pieces)
            if (!piece.IsEmpty())
                x.custom.push_back(piece);
    }
    x.skinned = currentFlags[0] & 0x01;
    x.lit = m.flags & 0x10;
    x.fog = m.flags & 0x01;
    x.mood = m.flags & 0x02;
    x.refraction = x.HasCustom(Kw(MK::UseRefraction));
    x.mirror = m.mirrorMode == 2 || m.mirrorMode == 3;
    x.alphaTestKeyword = x.HasCustom(Kw(MK::UseAlphaTest));
    x.alpha = m.alphaMode;
    x.blendCode = uint8_t(BlendPresetForMode(m.blendMode, true));
    bool wind = x.HasCustom(Kw(MK::UseWind));

    plan.boundsMargin = BoundsMargin(x.custom, m.parameters);
    uint8_t rasterCode = m.stateMode == 0 ? 2 : (m.stateMode == 2 ? 1 : 0);
    // The two shadow passes have the fixed codes 0 and 1. The others follow the state mode: 0
    // gives 2, 2 gives 1, other values give 0.
    const uint8_t rasterCodes[] = {rasterCode, rasterCode, 0, 1, rasterCode, rasterCode};
    for (uint32_t p = 0; p < SChunkPassPlan::kPassCount; ++p)
    {
        // Each pass keeps its own skinned bit, while the skinned keyword follows pass 0 alone. A
        // skinned pass with wind and material flag 0x80 gets 0x01 + 0x08 + 0x10 = 0x19.
        plan.passFlags[p] = static_cast<uint8_t>((currentFlags[p] & 0x01) | (wind ? 0x08 : 0) | ((m.flags & 0x80) ? 0x10 : 0));
        plan.blendCodes[p] = kDefaultBlendCodes[p];
        plan.rasterCodes[p] = rasterCodes[p];
        plan.depthCodes[p] = kDefaultDepthCodes[p];
    }
    plan.materialScalar = m.margin;
    plan.materialScalarB = m.margin * m.marginScale[0];
    plan.materialScalarC = m.margin * m.marginScale[1];
    plan.materialFlag2 = m.flags2 & 0x02;

    String name = m.shaderName.IsEmpty() ? String(Kw(MK::Opaque)) : m.shaderName;
    for (const SShaderKind& kind : kShaderKinds)
        if (name == String(kind.name))
        {
            kind.plan(x, plan, name);
            PlanShaders(x, plan);
            return plan;
        }
    // An unlisted name gives a plan with flags, margins and default codes, but with every render
    // list 0 and no shader paths, so nothing is drawn.
    return plan;
}

SChunkPassMaterial CChunkPassPlanner::FromMaterial(const CMaterialRes* material)
{
    SChunkPassMaterial input;
    if (material == nullptr)
        return input;
    const SMaterialSettings& m = material->GetSettings();
    input.shaderType = m.ShaderType;
    input.dissolveMode = m.DissolveMode;
    input.flags = m.Flags;
    input.flags2 = m.Flags2;
    input.alphaMode = m.AlphaMode;
    input.blendMode = m.BlendMode;
    input.stateMode = m.StateMode;
    input.mirrorMode = m.MirrorMode;
    input.margin = m.Margin;
    input.marginScale[0] = m.MarginScale[0];
    input.marginScale[1] = m.MarginScale[1];
    input.diffuseFiltering = m.DiffuseFiltering;
    input.detailBlendMode = m.DetailBlendMode;
    const auto& properties = material->GetProperties();
    auto name = properties.find(String(Kw(MK::Name)));
    // Without this property shaderName stays empty, which Build reads as opaque.
    if (name != properties.end())
        input.shaderName = name->second;
    auto custom = properties.find(String(Kw(MK::CustomParams)));
    if (custom != properties.end())
        input.customParams = custom->second;
    // Borrowed, not copied: the material must outlive the returned settings.
    input.parameters = &material->GetParameters();
    return input;
}

// Components a, b and c give a/b/c. The slash depends on text already being there, so an empty
// first component adds none.
String CChunkPassPlanner::JoinShaderPath(const std::vector<String>& components)
{
    std::string text;
    for (const String& component : components)
        text += (text.empty() ? "" : "/") + std::string(component.GetText());
    return String(text.c_str());
}

// Appends to paths without clearing it, in the order first met. The seen set spans all materials
// and both skinned states, which keeps a shared path from being listed twice.
void CChunkPassPlanner::ListShaderPaths(const CMaterialCache& cache, TDynArray<String>& paths)
{
    std::set<std::string> seen;
    auto addPlan = [&paths, &seen](const SChunkPassMaterial& input) {
        for (uint8_t skinned = 0; skinned < 2; ++skinned)
        {
            const uint8_t flags[SChunkPassPlan::kPassCount] = {skinned, 0, 0, 0, 0, 0};
            const SChunkPassPlan plan = Build(input, flags);
            for (const auto& block : plan.shaderPaths)
                for (const auto& pass : block)
                    for (const std::vector<String>& path : pass)
                        if (!path.empty() && seen.insert(JoinShaderPath(path).GetText()).second)
                            paths.PushBack(JoinShaderPath(path));
        }
    };
    addPlan(SChunkPassMaterial());
    for (const CMaterialCache::SMaterialCacheEntry& entry : cache.GetEntries())
    {
        // Lives through the addPlan call below, whose settings point into its parameters. An entry
        // that fails to deserialize is passed over.
        CMaterialRes material{CPath(entry.name)};
        if (material.Deserialize(entry.data.data(), uint32_t(entry.data.size()), entry.stamp))
            addPlan(FromMaterial(&material));
    }
}
