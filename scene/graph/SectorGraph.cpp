#include "scene/graph/SectorGraph.h"

void CSector::DeclareSectorProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                      const CSector& probe)
{
    DeclareItemProperties(description, registry, probe);
    description.Declare(registry, "name", FieldOffset(probe, &probe.m_name), "String", PROPERTY_FLAG_POSITION);
}

void CSectorRegular::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CSectorRegular probe;
    DeclareSectorProperties(description, registry, probe);
    description.Declare(registry, "priority", FieldOffset(probe, &probe.m_priority), "Int");
    description.Declare(registry, "noIntersections", FieldOffset(probe, &probe.m_noIntersections), "Bool");
}

void CSectorIntersection::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CSectorIntersection probe;
    DeclareSectorProperties(description, registry, probe);
}

void CSectorConnection::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    const CSectorConnection probe;
    DeclareItemProperties(description, registry, probe);
}

void CSectorGraph::DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry)
{
    (void)description, (void)registry;
}
