#pragma once

// The sector graph's classes as reflection knows them: their properties,
// creation by name and canvas form. The sector manager that gives sectors
// their bounds, visibility and connections' links builds on these.

#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

class CSector : public CGraphBlock
{
public:
    String GetCaption() const override { return m_name; }
    uint32_t GetColor() const override { return 0xFF7F7F7F; }

    String m_name;

protected:
    static void DeclareSectorProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                        const CSector& probe);
};

class CSectorRegular : public CSector
{
    CORV_REFLECTED_CLASS(CSectorRegular)
public:
    int32_t m_priority = 0;
    bool m_noIntersections = false;
};

class CSectorIntersection : public CSector
{
    CORV_REFLECTED_CLASS(CSectorIntersection)
};

class CSectorConnection : public CGraphConnection
{
    CORV_REFLECTED_CLASS(CSectorConnection)
public:
    uint32_t GetColor() const override { return 0xFF7F7F7F; }
};

class CSectorGraph : public CGraph
{
    CORV_REFLECTED_CLASS(CSectorGraph)
};
