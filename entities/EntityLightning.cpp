// The lightning entity: fields, template, script methods, the entity
// update and the visibility events.
#include "entities/EntityLightning.h"

#include "console/definitions/GameVars.h"
#include "console/definitions/RendererVars.h"
#include "core/CrtRandom.h"
#include "core/MessageSink.h"
#include "core/curves/Curve3D.h"
#include "core/curves/CurveColor.h"
#include "entities/EffectContext.h"
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/LightFrame.h"
#include "entities/ScriptNumber.h"
#include "physics/ragdoll/Ragdoll.h"
#include "render/RenderList.h"
#include "render/draw/LineRender.h"
#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "world/AgentEvents.h"
#include "world/SceneObjects.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>

namespace
{
// One generator per thread, so that bolts updated in different jobs share no random state and need
// no lock.
thread_local CCrtRandom t_lightningRandom;
constexpr int32_t kLightningVisibilityChanged = 17;
const char* const kLayerNames[CEntityLightning::LAYER_COUNT] = {"Background", "Beam", "Arms"};
// Both name tables and the shares below are indexed by layer and must stay in the same order.
const char* const kLayerFlagKeys[CEntityLightning::LAYER_COUNT] = {"BackgroundTexture", "BeamTexture",
                                                                    "ArmsTexture"};
// Parts of the texture's height when all layers are present; they add up to 1. SetTemplate
// rescales them when a layer is missing.
const float kLayerShares[CEntityLightning::LAYER_COUNT] = {0.2f, 0.4f, 0.4f};

// Template values: a value of the wrong kind reads as missing (0, false).
bool ReadBool(const CScriptObject& table, const char* key)
{
    const CScriptObject v = table.GetValue(key);
    return v.GetKind() == CScriptObject::KIND_BOOL && v.ToBool();
}
float ReadFloat(const CScriptObject& table, const char* key)
{
    const CScriptObject v = table.GetValue(key);
    return IsScriptNumber(v) ? v.ToFloat() : 0.0f;
}
int32_t ReadInt(const CScriptObject& table, const char* key)
{
    const CScriptObject v = table.GetValue(key);
    return IsScriptNumber(v) ? int32_t(v.ToInteger()) : 0;
}
// Both X and Y must be numbers; a pair with only one of them is dropped whole.
CEntityLightning::SRange ReadRange(const CScriptObject& table, const char* key)
{
    const CScriptObject v = table.GetValue(key);
    if (v.GetKind() != CScriptObject::KIND_INSTANCE && v.GetKind() != CScriptObject::KIND_TABLE)
        return {};
    const CScriptObject x = v.GetValue("X"), y = v.GetValue("Y");
    if (!IsScriptNumber(x) || !IsScriptNumber(y))
        return {};
    return {x.ToFloat(), y.ToFloat()};
}
} // namespace

CEntityLightning::CEntityLightning(CWorld& world, CEffectContext& context)
    : CEntityRenderable(world, TYPE_LIGHTNING), m_context(context)
{
}

CEntityLightning::~CEntityLightning()
{
    ReleaseTexture();
    DestroyBolts();
}

CEntityLightning* CEntityLightning::CreateLightning(CWorld& world, CEffectContext& context)
{
    auto* lightning = new CEntityLightning(world, context);
    lightning->AttachToWorld(world);
    return lightning;
}

// The flag test guards the cast: an id that belongs to another kind of entity gives null, as does
// an unknown one.
CEntityLightning* CEntityLightning::GetById(CWorld& world, int64_t id)
{
    CEntity* entity = world.GetEntity(id);
    return entity != nullptr && (entity->GetTypeFlags() & TYPE_LIGHTNING) != 0
               ? static_cast<CEntityLightning*>(entity)
               : nullptr;
}

// The buffer belongs to the context and is shared by its lightnings, so a second call does
// nothing. Without a frame nothing is made and a later call can try again.
void CEntityLightning::InitGeometryBuffer(CEffectContext& context)
{
    IEffectFrame* frame = context.GetFrame();
    if (frame == nullptr || context.lightningBuffer != 0)
        return;
    std::vector<uint16_t> indices;
    indices.reserve(kBufferQuads * 6);
    for (uint32_t k = 0; k < kBufferQuads; ++k)
        for (uint32_t v : {4 * k, 4 * k + 1, 4 * k + 3, 4 * k, 4 * k + 3, 4 * k + 2})
            indices.push_back(uint16_t(v));
    context.lightningBuffer =
        frame->CreateBuffer(kVertexFormat, kBufferVertices, uint32_t(indices.size()), indices.data(), "lightning");
}

void CEntityLightning::ReleaseGeometryBuffer(CEffectContext& context)
{
    if (context.lightningBuffer != 0 && context.GetFrame() != nullptr)
        context.GetFrame()->ReleaseBuffer(context.lightningBuffer);
    // Cleared even when there is no frame to release it, so that InitGeometryBuffer can build a
    // new one.
    context.lightningBuffer = 0;
}

// Seeds the calling thread's generator only; the other threads keep their sequences.
void CEntityLightning::SeedRandom(uint32_t seed) { t_lightningRandom.Seed(seed); }

CCrtRandom& CEntityLightning::Random() { return t_lightningRandom; }

// Clearing the pointer makes repeated calls harmless, which SetTexture and the destructor rely on.
void CEntityLightning::ReleaseTexture()
{
    if (m_texture != nullptr && m_context.GetTextures() != nullptr)
        m_context.GetTextures()->Release(m_texture);
    m_texture = nullptr;
}

// The old texture is given back first, so an empty name simply leaves the entity without one. Only
// the file name part of the path is used for the lookup.
void CEntityLightning::SetTexture(const String& name)
{
    ReleaseTexture();
    IEntityTextures* textures = m_context.GetTextures();
    if (textures != nullptr && !name.IsEmpty())
        m_texture = textures->Get(name.GetFileName());
}

// Loads the texture, the layers, the listed values and the colour curves from a script table. It
// builds no bolts; their number takes effect at the next Create.
void CEntityLightning::SetTemplate(const CScriptObject& table)
{
    const char* texture = table.GetString("texture");
    SetTexture(String(texture != nullptr ? texture : ""));
    for (uint32_t l = 0; l < LAYER_COUNT; ++l)
        m_layerPresent[l] = ReadBool(table, kLayerFlagKeys[l]);
    float total = 0.0f;
    for (uint32_t l = 0; l < LAYER_COUNT; ++l)
        total += m_layerPresent[l] ? kLayerShares[l] : 0.0f;
    float start = 0.0f;
    for (uint32_t l = 0; l < LAYER_COUNT; ++l)
        if (m_layerPresent[l])
        {
            // Here max holds the height of the band, not its upper end. With only beam and arms
            // present the total is 0.8, each gets 0.4 / 0.8 = 0.5, and the bands start at 0 and
            // 0.5. With no layer the total is 0 but nothing divides by it.
            m_layerV[l] = SRange{start, kLayerShares[l] / total};
            start += m_layerV[l].max;
        }
#define CORV_READ_B(name, key) m_##name = ReadBool(table, key);
#define CORV_READ_F(name, key) m_##name = ReadFloat(table, key);
#define CORV_READ_I(name, key) m_##name = ReadInt(table, key);
#define CORV_READ_G(name, key) m_##name = ReadInt(table, key);
#define CORV_READ_R(name, key) m_##name = ReadRange(table, key);
// The key list is expanded with the reader that fits each key's kind; value and setter go unused
// here.
#define CORV_X(key, kind, name, value, setter) CORV_READ_##kind(name, key)
    // The expansion writes the members directly, past their setters. That is why the gap goes
    // through SetSegmentFxGap once more afterwards, which clamps it.
    CORV_LIGHTNING_KEYS(CORV_X)
#undef CORV_X
#undef CORV_READ_B
#undef CORV_READ_F
#undef CORV_READ_I
#undef CORV_READ_G
#undef CORV_READ_R
    SetSegmentFxGap(m_SegmentFxGap);

    CCurvesManager* curves = GetWorld().GetServices().curves;
    for (uint32_t l = 0; l < LAYER_COUNT; ++l)
    {
        // The longest key, BackgroundColorCurve, needs 21 characters with its terminator; a longer
        // layer name may call for a larger buffer.
        char key[32];
        std::snprintf(key, sizeof(key), "%sColorCurve", kLayerNames[l]);
        const char* text = table.GetString(key);
        if (text == nullptr || text[0] == 0 || curves == nullptr)
            continue;
        CCurvesManager::CurveColorHandle curve = curves->GetCurveColorFromXML(String(text));
        if (curve.IsNull())
            continue;
        m_colourCurves[l] = curve;
        std::snprintf(key, sizeof(key), "%sColorTime", kLayerNames[l]);
        m_colourTime[l] = ReadFloat(table, key);
        curves->QueueCurve4D(curve->GetColorCurve().Get());
        curves->QueueCurve2D(curve->GetAlphaCurve().Get());
    }
}

void CEntityLightning::SetSegmentFxGap(int32_t value)
{
    // A gap below 0 would make the segment FX count divide by 0 or below.
    m_SegmentFxGap = value < 0 ? 0 : value;
}

void CEntityLightning::SetCurve(int32_t curveId)
{
    CCurvesManager* curves = GetWorld().GetServices().curves;
    m_path = curves != nullptr ? curves->GetCurve3D(curveId) : CCurvesManager::Curve3DHandle();
    // A non-null handle can only come from an existing manager, so curves needs no second check.
    if (!m_path.IsNull())
        curves->QueueCurve3D(m_path.Get());
}

// Overwrites both ends and normals from the curve's first and last nodes, using the handles that
// face into the curve; a node without bezier handles counts as a zero handle. The wobble is added
// to each component: a handle (0, 2, 0) with 0.5 becomes (0.5, 2.5, 0.5). Without a curve or nodes
// the ends stay as they are.
void CEntityLightning::TakeEndsFromCurve(float wobble)
{
    CCurve3D* curve = GetPathCurve();
    if (curve == nullptr || curve->GetNodes().Empty())
        return;
    const auto& first = curve->GetNodes()[0];
    const auto& last = curve->GetNodes().Back();
    const Vec3 w(wobble, wobble, wobble);
    m_startPosition = first.position;
    m_endPosition = last.position;
    m_startNormal = (first.bezier ? first.handle[1] : Vec3()) + w;
    m_endNormal = (last.bezier ? last.handle[0] : Vec3()) + w;
}

// For a changed path the bolts only realign their end points, whereas BaseCurveChanged rebases
// them. The wobble of 0 gives the curve's exact ends.
void CEntityLightning::CurveChanged()
{
    if (GetPathCurve() == nullptr)
        return;
    TakeEndsFromCurve(0.0f);
    for (auto& bolt : m_bolts)
        bolt->AlignEndPoints();
}

void CEntityLightning::BaseCurveChanged()
{
    for (auto& bolt : m_bolts)
        bolt->Rebase();
}

void CEntityLightning::SetStartPosition(float x, float y, float z)
{
    m_startPosition = Vec3(x, y, z);
    BaseCurveChanged();
}

// The followed entity is dropped, as FollowEndEntity would otherwise overwrite this position at
// the next update.
void CEntityLightning::SetEndPosition(float x, float y, float z)
{
    m_endEntity = -1;
    m_endEntityBone = -1;
    m_endPosition = Vec3(x, y, z);
    BaseCurveChanged();
}

void CEntityLightning::SetStartNormal(float x, float y, float z)
{
    m_startNormal = Vec3(x, y, z);
    BaseCurveChanged();
}

void CEntityLightning::SetEndNormal(float x, float y, float z)
{
    m_endNormal = Vec3(x, y, z);
    BaseCurveChanged();
}

// Switching off reaches the scene at once. Switching on only stores the wish, which the first full
// update turns into a request for PostPhysicsTick.
void CEntityLightning::SetVisibilityEvents(bool on)
{
    m_visibilityEventsWanted = on;
    if (!on)
        GetWorld().GetVisibilityScene().SetVisibilityEvents(*this, false);
}

void CEntityLightning::DestroyBolts()
{
    for (auto& bolt : m_bolts)
        bolt->Clear();
    m_bolts.clear();
}

// Replaces the bolts with m_LightningsNumber new ones and restarts the age. All bolts are
// allocated before the first Init, so a failed allocation leaves none half set up. A count of 0 or
// below gives no bolts and still succeeds.
bool CEntityLightning::Create()
{
    DestroyBolts();
    m_age = 0.0f;
    try
    {
        // A negative count cast to size_t would ask for an enormous reserve.
        if (m_LightningsNumber > 0)
            m_bolts.reserve(size_t(m_LightningsNumber));
        for (int32_t i = 0; i < m_LightningsNumber; ++i)
            m_bolts.push_back(std::make_unique<CLightning>(*this, i));
    }
    catch (const std::exception&)
    {
        // A count the memory cannot hold builds nothing.
        DestroyBolts();
        // clear keeps the capacity, so the reserved memory is given back separately.
        m_bolts.shrink_to_fit();
        ReportMessage("CEntityLightning.Create: %d bolts cannot be allocated", m_LightningsNumber);
        PrintScriptCallStack();
        return false;
    }
    // Init has to find the path's ends in place, so they are taken before it runs.
    if (GetPathCurve() != nullptr)
        TakeEndsFromCurve(0.0f);
    for (auto& bolt : m_bolts)
        bolt->Init();
    return true;
}

// The common index check of the script methods: a bad index is reported under the caller's method
// name with the script's call stack, and gives null. The test for negative values comes before the
// unsigned comparison.
CEntityLightning::CLightning* CEntityLightning::Bolt(int32_t index, const char* method)
{
    if (index >= 0 && uint32_t(index) < m_bolts.size())
        return m_bolts[uint32_t(index)].get();
    ReportMessage("CEntityLightning.%s: bolt %d outside the %u bolts", method, index, uint32_t(m_bolts.size()));
    PrintScriptCallStack();
    return nullptr;
}

// Stores the entity id without looking it up. The result only tells whether the bolt exists.
bool CEntityLightning::SetStartFx(int32_t bolt, int32_t entity)
{
    CLightning* b = Bolt(bolt, "SetStartFx");
    if (b != nullptr)
        b->startFx = entity;
    return b != nullptr;
}

bool CEntityLightning::SetEndFx(int32_t bolt, int32_t entity)
{
    CLightning* b = Bolt(bolt, "SetEndFx");
    if (b != nullptr)
        b->endFx = entity;
    return b != nullptr;
}

bool CEntityLightning::AddSegmentFx(int32_t bolt, int32_t entity)
{
    CLightning* b = Bolt(bolt, "AddSegmentFx");
    if (b != nullptr)
        b->segmentFx.PushBack(entity);
    return b != nullptr;
}

bool CEntityLightning::ClearSegmentFx(int32_t bolt)
{
    CLightning* b = Bolt(bolt, "ClearSegmentFx");
    if (b != nullptr)
        b->segmentFx.Clear();
    return b != nullptr;
}

int32_t CEntityLightning::GetSegmentFxCount(int32_t bolt)
{
    CLightning* b = Bolt(bolt, "GetSegmentFxCount");
    if (b == nullptr)
        return 0;
    // The two end points carry no segment effect, and each effect takes one point plus the gap.
    // Ten points with a gap of 1 give 8 / 2 = 4; nine with a gap of 2 give 7 / 3, rounded down to
    // 2.
    return (int32_t(b->GetPointCount()) - 2) / (m_SegmentFxGap + 1);
}

// A bad index reads as not hidden, after the report.
bool CEntityLightning::IsHidden(int32_t bolt)
{
    CLightning* b = Bolt(bolt, "IsHidden");
    return b != nullptr && b->IsHidden();
}

void CEntityLightning::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    // PostPhysicsTick addresses its script events by this copy.
    m_agentCopy = agent;
}

AABB CEntityLightning::GetBoundingBox()
{
    // A minimum still at FLT_MAX means that no bounds have been gathered; a box of side 2 around
    // the origin stands in for them.
    if (m_bounds.min.x < FLT_MAX && m_bounds.min.y < FLT_MAX && m_bounds.min.z < FLT_MAX)
        return m_bounds;
    return AABB(Vec3(-1.0f, -1.0f, -1.0f), Vec3(1.0f, 1.0f, 1.0f));
}

// Moves the bolt's end to the followed entity. If the entity is gone, or a bone is asked of
// something that is not a skinned mesh, the last end position stays.
void CEntityLightning::FollowEndEntity()
{
    CEntity* end = GetWorld().GetEntity(m_endEntity);
    if (end == nullptr)
        return;
    Vec3 p;
    if (m_endEntityBone == -1)
        p = end->GetCenterOfMass();
    else
    {
        const uint32_t skinned = TYPE_MESH | TYPE_SKINNEDMESH;
        // Both bits must be set: static meshes carry TYPE_MESH too, and the cast below needs a
        // skinned one.
        if ((end->GetTypeFlags() & skinned) != skinned)
            return;
        CRagdoll* ragdoll = static_cast<CEntitySkinnedMesh*>(end)->GetRagdoll();
        p = ragdoll != nullptr ? ragdoll->GetBonePosition(m_endEntityBone) : end->GetCenterOfMass();
    }
    // The ends are kept in local space, while the entity reports a world position.
    m_endPosition = WorldToLocal(p);
    BaseCurveChanged();
}

void CEntityLightning::UpdateLayerColours()
{
    for (uint32_t l = 0; l < LAYER_COUNT; ++l)
    {
        const float period = m_colourTime[l];
        const CCurveColor* curve = m_colourCurves[l].IsNull() ? nullptr : m_colourCurves[l].Get();
        // Without complete curves or a positive period the layer is plain white. The negated
        // comparison also catches a NaN period and keeps the division below from 0.
        if (curve == nullptr || curve->GetColorCurve().IsNull() || curve->GetAlphaCurve().IsNull() ||
            !(period > 0.0f))
        {
            m_layerColour[l] = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
            continue;
        }
        // Wraps the age into the period: an age of 5 with a period of 2 leaves 1, so t is 0.5.
        const float t = (m_age - std::floor(m_age / period) * period) / period;
        const Vec4 c = curve->GetColorCurve()->EvaluateSampled(t);
        const Vec2 a = curve->GetAlphaCurve()->EvaluateSampled(t);
        // The power of 2.2 takes the colour from display to linear space; alpha is left as it is.
        // The samples' x is not part of the colour.
        m_layerColour[l] = Vec4(std::pow(c.y, 2.2f), std::pow(c.z, 2.2f), std::pow(c.w, 2.2f), a.y);
    }
}

// Moves the ends, then the bounds, and only then advances the bolts if the entity is in view. It
// runs in a job, so work on the scene's registration is left to PostPhysicsTick.
void CEntityLightning::PostTickJob()
{
    if (!m_active || g_enable_lightnings.GetInt() == 0)
        return;
    GetWorldPositionRotation(m_worldPosition, m_worldOrientation);
    // A path curve wins over a followed entity. The ends are taken afresh each time, so the wobble
    // does not add up.
    if (GetPathCurve() != nullptr)
        TakeEndsFromCurve(m_SegmentMaxMoveDist);
    else if (m_endEntity != -1)
        FollowEndEntity();

    // The bounds are renewed before the visibility test, so that a lightning out of view can move
    // back into it.
    m_bounds = AABB::Empty();
    m_bounds.AddPoint(LocalToWorld(m_startPosition));
    m_bounds.AddPoint(LocalToWorld(m_endPosition));
    // The longer normal widens the box on all sides: (3, 4, 0) adds 5 units each way.
    const float grow = std::max(m_startNormal.Length(), m_endNormal.Length());
    m_bounds.min -= Vec3(grow, grow, grow);
    m_bounds.max += Vec3(grow, grow, grow);
    if (GetTransformNode() != NO_NODE)
        Transforms().MarkDirty(GetTransformNode());

    const uint32_t handle = GetSceneHandle() & 0xFFFF;
    // Only layer 0 entities with a scene handle may skip, and not before their first update. While
    // skipped, the age stands still, so colours and bolts resume where they stopped.
    if (GetRenderLayer() == 0 && handle != 0xFFFF && m_updatedOnce &&
        !GetWorld().GetVisibilityScene().WasVisible(uint16_t(handle)))
        return;

    const float dt = GetFrameTime();
    m_age += dt;
    UpdateLayerColours();
    for (auto& bolt : m_bolts)
        bolt->Update(dt);
    // The scene's registration is not safe from the jobs: the main thread
    // makes it at the next post-physics tick.
    if (!m_updatedOnce && m_visibilityEventsWanted)
        m_registrationDue = true;
    // Set after the test above, which needs the value from before this update.
    m_updatedOnce = true;
}

// Does what the job must leave to the main thread: the scene registration and the script calls for
// the visibility events.
void CEntityLightning::PostPhysicsTick()
{
    if (m_registrationDue)
    {
        m_registrationDue = false;
        // The wish is checked again, since it may have been withdrawn after the job set the flag.
        if (m_visibilityEventsWanted)
            GetWorld().GetVisibilityScene().SetVisibilityEvents(*this, true);
    }
    if (m_events.Empty())
        return;
    // Without an agent the events are dropped, not kept for a later one.
    if (m_agentCopy != -1)
        for (const SVisibilityEvent& event : m_events)
        {
            CScriptCall call;
            BeginAgentEventById(call, uint32_t(m_agentCopy), kLightningVisibilityChanged);
            // The script handler receives these by position: bolt index, hidden flag, then the
            // extra id.
            call.PushInt(event.bolt).PushBool(event.hidden).PushInt(m_extraId);
        }
    m_events.Clear();
}

// Draws only for passes with the lowest flag bit set, under the same active and console checks as
// the update, so a disabled lightning neither moves nor shows.
void CEntityLightning::SubmitRenderItem(uint16_t, uint32_t passFlags, const AABB&)
{
    if ((passFlags & 1) == 0 || !m_active || g_enable_lightnings.GetInt() == 0)
        return;
    for (auto& bolt : m_bolts)
        bolt->Render();
    // The bounds view draws here, on the drawing thread, rather than in the
    // update's job.
    CLineRender* drawer = m_context.GetLineDrawer();
    if (drawer != nullptr && (r_show_box.GetInt() != 0 || r_show_box_lightning.GetInt() != 0))
        drawer->DrawBox3D(0xFFFF0000u, m_bounds, kEffectTranslucentList);
}
