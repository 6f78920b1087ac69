/*
 * Animates shader parameters of mesh entities. The registry owns its updaters through raw pointers
 * in m_slots and hands out the slot index as the handle for every later call. UpdateAll steps the
 * live updaters; each turns its state into a Vec4 and passes it to ApplyVector, the single place
 * that writes to IMaterialParamMeshes. The mesh interface is held by reference and is still used
 * while updaters are being destroyed, so it has to outlive the registry.
 */
#include "resources/MaterialParamUpdater.h"

#include "core/String.h"
#include "filesystem/CurveXML.h"
#include "resources/ObjectShaderParams.h"

#include <algorithm>
#include <cmath>

// The results are row positions in kObjectShaderParams: 19 is fEmissiveMultiplier, 20 fAlphaTest
// and 21 fFresnelColor. Adding, removing or moving a row ahead of these in the table requires the
// same shift here.
uint8_t GetUpdaterParamIndex(int32_t kind)
{
    switch (kind)
    {
    case 0:
        return 19;
    case 1:
        return 20;
    case 2:
        return 21;
    default:
        return kNoObjectShaderParam;
    }
}

CMaterialParamUpdater::CMaterialParamUpdater(IMaterialParamMeshes& meshes, uint32_t entityId, int32_t kind,
                                             bool scaleByMaterial, bool allChunks)
    : m_meshes(meshes), m_entityId(entityId), m_paramKind(kind), m_scaleByMaterial(scaleByMaterial),
      m_allChunks(allChunks)
{
}

// Without m_allChunks the chunk list is read afresh on each call: an empty list writes nothing,
// and a chunk added later gets its first value with the next write.
void CMaterialParamUpdater::ApplyVector(const Vec4& value)
{
    const uint8_t index = GetUpdaterParamIndex(m_paramKind);
    if (m_allChunks)
    {
        m_meshes.SetMaterialParamAll(m_entityId, index, value, m_scaleByMaterial);
        return;
    }
    for (int32_t chunk : m_chunkList)
        m_meshes.SetMaterialParamChunk(m_entityId, index, value, chunk, m_scaleByMaterial);
}

// The value goes straight to the mesh in all four components and is not kept here; since Update
// does nothing, only another call writes again.
bool CMaterialParamUpdaterSimple::SetParam(const String& name, float value)
{
    if (name != String("Value"))
        return false;
    ApplyValue(value);
    return true;
}

CMaterialParamUpdaterLinear::CMaterialParamUpdaterLinear(IMaterialParamMeshes& meshes, uint32_t entityId,
                                                         int32_t kind, bool scaleByMaterial, bool allChunks,
                                                         float start)
    : CMaterialParamUpdater(meshes, entityId, kind, scaleByMaterial, allChunks), m_value(start), m_target(start)
{
}

// Moves m_value towards m_target at a rate per second, with separate rates for rising and falling.
// With value 0.9, target 1, acceleration 2 and dt 0.1 the step gives 1.1, which min cuts to 1.
// Landing exactly on the target is what lets the equality case end the motion, after which nothing
// more is written.
void CMaterialParamUpdaterLinear::Update(float dt)
{
    if (m_target > m_value)
        m_value = std::min(m_value + dt * m_acceleration, m_target);
    else if (m_target < m_value)
        m_value = std::max(m_value - dt * m_deceleration, m_target);
    else
        return;
    Apply(m_value);
}

// The rates are stored as magnitudes because Update picks the direction itself; a negative rate
// would carry the value away from its target.
bool CMaterialParamUpdaterLinear::SetParam(const String& name, float value)
{
    if (name == String("Target"))
        m_target = value;
    else if (name == String("Acceleration"))
        m_acceleration = std::fabs(value);
    else if (name == String("Deceleration"))
        m_deceleration = std::fabs(value);
    else if (name == String("Value"))
    {
        // The target moves along with the value, otherwise the next Update would start drifting
        // back to the old target.
        m_value = m_target = value;
        Apply(value);
    }
    else
        return false;
    return true;
}

CMaterialParamUpdaterColorMap::CMaterialParamUpdaterColorMap(IMaterialParamMeshes& meshes, uint32_t entityId,
                                                             int32_t kind, bool scaleByMaterial, bool allChunks,
                                                             float start, const String& curveXml)
    : CMaterialParamUpdaterLinear(meshes, entityId, kind, scaleByMaterial, allChunks, start),
      m_curve(std::make_unique<CCurveColor>())
{
    CCurveXML().LoadFromXMLText(*m_curve, curveXml);
}

// The linear updater reaches this through its virtual Apply, so m_value becomes a position on the
// curve and the mesh receives the colour found there instead of four equal components.
void CMaterialParamUpdaterColorMap::Apply(float x)
{
    ApplyVector(m_curve->GetColor(x));
}

CMaterialParamUpdaterSinus::CMaterialParamUpdaterSinus(IMaterialParamMeshes& meshes, uint32_t entityId,
                                                       int32_t kind, bool scaleByMaterial, bool allChunks,
                                                       const Vec4& vector, float (*clock)(void*),
                                                       void* clockContext)
    : CMaterialParamUpdater(meshes, entityId, kind, scaleByMaterial, allChunks), m_vector(vector), m_clock(clock),
      m_clockContext(clockContext)
{
}

// Runs on Drop and on registry destruction alike. The base part with the chunk list and mesh
// reference still exists at this point, so ApplyVector can be used.
CMaterialParamUpdaterSinus::~CMaterialParamUpdaterSinus()
{
    if (IsMeshAlive())
        ApplyVector(Vec4());
}

// The wave follows absolute clock time rather than summed dt, so updaters with the same clock and
// frequency stay in phase; dt only drives the fade. With the default amplitude and bias of 0.5 the
// wave spans 0 to 1: at sine 1 and blend 0.5 the factor is (0.5 + 0.5) * 0.5 = 0.5.
void CMaterialParamUpdaterSinus::Update(float dt)
{
    // The clamp ends the fade-in at full strength, after one second at the default speed; a
    // negative BlendSpeed fades back down to 0.
    m_blend = std::clamp(m_blend + dt * m_blendSpeed, 0.0f, 1.0f);
    const float time = m_clock ? m_clock(m_clockContext) : 0.0f;
    const float s = std::sin(time * m_frequency);
    Apply((s * m_amplitude + m_bias) * m_blend);
}

bool CMaterialParamUpdaterSinus::SetParam(const String& name, float value)
{
    if (name == String("Frequency"))
        m_frequency = value;
    else if (name == String("Amplitude"))
        m_amplitude = value;
    else if (name == String("Bias"))
        m_bias = value;
    else if (name == String("BlendSpeed"))
        m_blendSpeed = value;
    else
        return false;
    return true;
}

CMaterialParamUpdaters::CMaterialParamUpdaters(IMaterialParamMeshes& meshes, float (*clock)(void*),
                                               void* clockContext)
    : m_meshes(meshes), m_clock(clock), m_clockContext(clockContext)
{
}

// Freed slots hold null, which delete accepts.
CMaterialParamUpdaters::~CMaterialParamUpdaters()
{
    for (CMaterialParamUpdater* updater : m_slots)
        delete updater;
}

// Takes ownership. A reused slot is overwritten in place, so the indices of the other updaters
// stay valid.
int32_t CMaterialParamUpdaters::Add(CMaterialParamUpdater* updater)
{
    if (!m_freeIndices.Empty())
    {
        const uint32_t index = m_freeIndices.Back();
        m_freeIndices.PopBack();
        m_slots[index] = updater;
        return int32_t(index);
    }
    m_slots.PushBack(updater);
    return int32_t(m_slots.Count() - 1);
}

int32_t CMaterialParamUpdaters::CreateSimple(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks)
{
    return Add(new CMaterialParamUpdaterSimple(m_meshes, entityId, kind, scaleByMaterial, allChunks));
}

int32_t CMaterialParamUpdaters::CreateLinear(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks,
                                             float start)
{
    auto* updater = new CMaterialParamUpdaterLinear(m_meshes, entityId, kind, scaleByMaterial, allChunks, start);
    // Value and target start out equal, so Update would return early and never write the start
    // value.
    updater->ApplyValue(start);
    return Add(updater);
}

int32_t CMaterialParamUpdaters::CreateSinus(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks,
                                            const Vec3& vector)
{
    auto* updater = new CMaterialParamUpdaterSinus(m_meshes, entityId, kind, scaleByMaterial, allChunks,
                                                   Vec4(vector, 0.0f), m_clock, m_clockContext);
    // Matches m_blend, which starts at 0, so the fade-in begins from zero.
    updater->Apply(0.0f);
    return Add(updater);
}

int32_t CMaterialParamUpdaters::CreateColorMap(uint32_t entityId, int32_t kind, bool scaleByMaterial,
                                               bool allChunks, float start, const String& curveXml)
{
    auto* updater =
        new CMaterialParamUpdaterColorMap(m_meshes, entityId, kind, scaleByMaterial, allChunks, start, curveXml);
    updater->ApplyValue(start);
    return Add(updater);
}

// The sign is tested before the cast, which would turn -1 into a huge unsigned index. A freed slot
// also yields null.
CMaterialParamUpdater* CMaterialParamUpdaters::Get(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_slots.Count())
        return nullptr;
    return m_slots[uint32_t(index)];
}

void CMaterialParamUpdaters::Drop(int32_t index)
{
    CMaterialParamUpdater* updater = Get(index);
    if (!updater)
        return;
    delete updater;
    m_slots[uint32_t(index)] = nullptr;
    // Only a live last slot is popped, so each index in m_freeIndices stays below the slot count
    // and Add can write to it. With three updaters, dropping 1 leaves a null slot and a free
    // index; dropping 2 then shrinks the array to two.
    if (uint32_t(index) + 1 == m_slots.Count())
        m_slots.PopBack();
    else
        m_freeIndices.PushBack(uint32_t(index));
}

void CMaterialParamUpdaters::AddChunk(int32_t index, int32_t chunk)
{
    if (CMaterialParamUpdater* updater = Get(index))
        updater->AddChunk(chunk);
}

bool CMaterialParamUpdaters::SetParamFloat(int32_t index, const String& name, float value)
{
    CMaterialParamUpdater* updater = Get(index);
    return updater && updater->SetParam(name, value);
}

void CMaterialParamUpdaters::UpdateAll(float dt)
{
    for (uint32_t i = 0; i < m_slots.Count(); ++i)
    {
        CMaterialParamUpdater* updater = m_slots[i];
        if (!updater)
            continue;
        if (!updater->IsMeshAlive())
        {
            // Dropping inside the loop skips nobody: the slot is either nulled in place or popped
            // from the end, and the count is read again on each pass.
            Drop(int32_t(i));
            continue;
        }
        updater->Update(dt);
    }
}
