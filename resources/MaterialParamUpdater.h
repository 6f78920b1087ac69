#pragma once

// Material parameter updaters: scripts animate the emissive multiplier, the
// alpha-test value or the Fresnel colour of a mesh entity's chunks through
// updaters held in one registry, addressed by index and stepped once per
// world tick. An updater names its entity by id, never by pointer: once the
// entity is gone the updater is skipped and dropped.

#include "core/DynArray.h"
#include "core/Vec4.h"
#include "core/curves/CurveColor.h"

#include <cstdint>
#include <memory>

class String;

// The hook to mesh entities (filled by the entity subsystem). Calls on an
// entity that no longer exists return false and change nothing.
class IMaterialParamMeshes
{
public:
    virtual ~IMaterialParamMeshes() = default;
    virtual bool MeshExists(uint32_t entityId) = 0;
    // With scaleByMaterial the value is multiplied by the chunk material's
    // value of the parameter, or by the table default.
    virtual bool SetMaterialParamAll(uint32_t entityId, uint8_t paramIndex, const Vec4& value,
                                     bool scaleByMaterial) = 0;
    virtual bool SetMaterialParamChunk(uint32_t entityId, uint8_t paramIndex, const Vec4& value, int32_t chunk,
                                       bool scaleByMaterial) = 0;
};

// The parameter-table index of an updater kind: 0 emissive multiplier, 1
// alpha test, 2 Fresnel colour, else "__MAX__".
uint8_t GetUpdaterParamIndex(int32_t kind);

class CMaterialParamUpdater
{
public:
    CMaterialParamUpdater(IMaterialParamMeshes& meshes, uint32_t entityId, int32_t kind, bool scaleByMaterial,
                          bool allChunks);
    virtual ~CMaterialParamUpdater() = default;

    virtual void Update(float dt) = 0;
    // Names compare exactly; false, nothing changed, for an unknown name.
    virtual bool SetParam(const String& name, float value) = 0;

    void AddChunk(int32_t chunk) { m_chunkList.PushBack(chunk); }
    void ApplyValue(float x) { ApplyVector(Vec4(x, x, x, x)); }
    void ApplyVector(const Vec4& value);
    bool IsMeshAlive() const { return m_meshes.MeshExists(m_entityId); }
    uint32_t GetEntityId() const { return m_entityId; }

protected:
    IMaterialParamMeshes& m_meshes;
    uint32_t m_entityId;
    TDynArray<int32_t> m_chunkList;
    int32_t m_paramKind;
    bool m_scaleByMaterial;
    bool m_allChunks;
};

class CMaterialParamUpdaterSimple : public CMaterialParamUpdater
{
public:
    using CMaterialParamUpdater::CMaterialParamUpdater;
    void Update(float dt) override {}
    bool SetParam(const String& name, float value) override;
};

class CMaterialParamUpdaterLinear : public CMaterialParamUpdater
{
public:
    CMaterialParamUpdaterLinear(IMaterialParamMeshes& meshes, uint32_t entityId, int32_t kind, bool scaleByMaterial,
                                bool allChunks, float start);
    void Update(float dt) override;
    bool SetParam(const String& name, float value) override;
    virtual void Apply(float x) { ApplyValue(x); }

    float GetValue() const { return m_value; }

protected:
    float m_value;
    float m_target;
    float m_acceleration = 1.0f;
    float m_deceleration = 1.0f;
};

class CMaterialParamUpdaterColorMap : public CMaterialParamUpdaterLinear
{
public:
    // A curve text that does not parse leaves the curve empty.
    CMaterialParamUpdaterColorMap(IMaterialParamMeshes& meshes, uint32_t entityId, int32_t kind,
                                  bool scaleByMaterial, bool allChunks, float start, const String& curveXml);
    void Apply(float x) override;

private:
    std::unique_ptr<CCurveColor> m_curve;
};

class CMaterialParamUpdaterSinus : public CMaterialParamUpdater
{
public:
    // clock: the application's total real time in seconds.
    CMaterialParamUpdaterSinus(IMaterialParamMeshes& meshes, uint32_t entityId, int32_t kind, bool scaleByMaterial,
                               bool allChunks, const Vec4& vector, float (*clock)(void*), void* clockContext);
    // Applies the zero vector (when the mesh still exists).
    ~CMaterialParamUpdaterSinus() override;
    void Update(float dt) override;
    bool SetParam(const String& name, float value) override;
    void Apply(float x) { ApplyVector(Vec4(m_vector.x * x, m_vector.y * x, m_vector.z * x, m_vector.w * x)); }

private:
    float m_frequency = 1.0f;
    float m_amplitude = 0.5f;
    float m_bias = 0.5f;
    float m_blend = 0.0f;
    float m_blendSpeed = 1.0f;
    Vec4 m_vector;
    float (*m_clock)(void*);
    void* m_clockContext;
};

// The registry: index -> updater, with freed indices reused last-freed first.
// Main thread only.
class CMaterialParamUpdaters
{
public:
    // clock(context) returns the total real time in seconds.
    CMaterialParamUpdaters(IMaterialParamMeshes& meshes, float (*clock)(void*), void* clockContext);
    ~CMaterialParamUpdaters();
    CMaterialParamUpdaters(const CMaterialParamUpdaters&) = delete;
    CMaterialParamUpdaters& operator=(const CMaterialParamUpdaters&) = delete;

    int32_t CreateSimple(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks);
    int32_t CreateLinear(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks, float start);
    int32_t CreateSinus(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks, const Vec3& vector);
    int32_t CreateColorMap(uint32_t entityId, int32_t kind, bool scaleByMaterial, bool allChunks, float start,
                           const String& curveXml);
    // Out-of-range or empty indices are ignored (SetParamFloat: false).
    void Drop(int32_t index);
    void AddChunk(int32_t index, int32_t chunk);
    bool SetParamFloat(int32_t index, const String& name, float value);
    // Steps every updater; one whose mesh is gone is dropped instead.
    void UpdateAll(float dt);

    uint32_t GetSlotCount() const { return m_slots.Count(); }
    CMaterialParamUpdater* Get(int32_t index) const;

private:
    int32_t Add(CMaterialParamUpdater* updater);

    IMaterialParamMeshes& m_meshes;
    float (*m_clock)(void*);
    void* m_clockContext;
    TDynArray<CMaterialParamUpdater*> m_slots;
    TDynArray<uint32_t> m_freeIndices;
};
