#pragma once

// The foliage definitions' classes as reflection knows them: an element per
// spawned mesh kind and the graph that holds them. The foliage generator
// and its files build on these.

#include "core/Vec3.h"
#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

// How an instance fades out towards the end of its range.
enum class EFoliageScaling : int32_t
{
    None = 0,
    ScaleZ = 1,
    ScaleXY = 2,
    Dissolve = 3,
};

class CFoliageElementBase : public CGraphBlock
{
};

class CFoliageElement : public CFoliageElementBase
{
    CORV_REFLECTED_CLASS(CFoliageElement)
public:
    // "Geometry: " and the geometry path.
    String GetCaption() const override;
    // Elements on one spawn part share a dark opaque colour.
    uint32_t GetColor() const override;
    bool CanDelete() const override { return true; }
    // A "scaleWithDistanceMode" stored under another type keeps its first
    // four bytes as the mode.
    void ConvertProperty(const SPropertyDescription& property, const String& storedType, const void* data,
                         uint32_t size) override;

    String m_spawnMesh{"*"};
    String m_geometry;
    String m_materialSet;
    bool m_alignWithNormal = false;
    Vec3 m_scaleMin{1.0f, 1.0f, 1.0f};
    Vec3 m_scaleMax{1.0f, 1.0f, 1.0f};
    EFoliageScaling m_scaleWithDistanceMode = EFoliageScaling::Dissolve;
    float m_densityMin = 1.0f;
    float m_densityMax = 1.0f;
    float m_rangeLOD0 = 10.0f;
    float m_rangeLOD1 = 13.0f;
};

class CFoliageGraph : public CGraph
{
    CORV_REFLECTED_CLASS(CFoliageGraph)
public:
    String m_spawnGeometry;
    int32_t m_seed = 0x12345678;
};
