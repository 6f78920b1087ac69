/*
 * Gives a foliage element its caption and colour, and declares the properties of elements and of
 * the graph by name, member offset and type name. An offset says nothing about its member's type,
 * so each type name has to agree with the member it stands for. An element declares the properties
 * of its item base before its own. ConvertProperty takes over a scaling mode that was stored under
 * another type.
 */
#include "scene/graph/FoliageGraph.h"

#include "core/MurmurHash2.h"

#include <cstring>

String CFoliageElement::GetCaption() const
{
    return String::Format("Geometry: %s", m_geometry.GetText());
}

uint32_t CFoliageElement::GetColor() const
{
    // The fixed seed gives equal names equal colours. The mask holds each channel to 0x70 at most
    // and the OR sets full alpha: a hash of 0x12ABCDEF becomes 0xFF204060.
    return (MurmurHash2(m_spawnMesh.GetText(), m_spawnMesh.Length(), 0x12345678) & 0x707070) | 0xFF000000;
}

void CFoliageElement::ConvertProperty(const SPropertyDescription& property, const String& storedType,
                                      const void* data, uint32_t size)
{
    (void)storedType;
    // Strings and enum names of another type bring no bytes.
    if (property.name == String("scaleWithDistanceMode") && data != nullptr && size >= 4)
        std::memcpy(&m_scaleWithDistanceMode, data, 4);
}

void CFoliageElement::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    // This default object only serves to measure member offsets against; its values are not
    // declared as defaults here.
    const CFoliageElement p;
    DeclareItemProperties(description, registry, p);
    description.Declare(registry, "spawnMesh", FieldOffset(p, &p.m_spawnMesh), "String");
    description.Declare(registry, "geometry", FieldOffset(p, &p.m_geometry), "String");
    description.Declare(registry, "materialSet", FieldOffset(p, &p.m_materialSet), "String");
    description.Declare(registry, "alignWithNormal", FieldOffset(p, &p.m_alignWithNormal), "Bool");
    description.Declare(registry, "scaleMin", FieldOffset(p, &p.m_scaleMin), "Vec3");
    description.Declare(registry, "scaleMax", FieldOffset(p, &p.m_scaleMax), "Vec3");
    description.Declare(registry, "scaleWithDistanceMode", FieldOffset(p, &p.m_scaleWithDistanceMode),
                        "EFoliageScaling");
    description.Declare(registry, "densityMin", FieldOffset(p, &p.m_densityMin), "Float", 0,
                        MakeFloatRange(0.0f, 5.0f));
    description.Declare(registry, "densityMax", FieldOffset(p, &p.m_densityMax), "Float", 0,
                        MakeFloatRange(0.0f, 5.0f));
    description.Declare(registry, "rangeLOD0", FieldOffset(p, &p.m_rangeLOD0), "Float");
    description.Declare(registry, "rangeLOD1", FieldOffset(p, &p.m_rangeLOD1), "Float");
}

void CFoliageGraph::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CFoliageGraph p;
    description.Declare(registry, "spawnGeometry", FieldOffset(p, &p.m_spawnGeometry), "String");
    description.Declare(registry, "seed", FieldOffset(p, &p.m_seed), "Int");
}
