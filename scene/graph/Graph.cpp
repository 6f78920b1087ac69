#include "scene/graph/Graph.h"

#include "scene/graph/GraphItem.h"
#include "scene/reflection/ObjectSerializer.h"
#include "scene/reflection/RTTIRegistry.h"

CGraph::~CGraph()
{
    Clear();
}

void CGraph::Clear()
{
    // Connections first: a connection's destructor may still reach its
    // blocks.
    for (CGraphItem* connection : m_connections)
        delete connection;
    m_connections.Clear();
    for (CGraphItem* block : m_blocks)
        delete block;
    m_blocks.Clear();
}

void CGraph::Write(IObjectSerializer& serializer) const
{
    CObject::Write(serializer);
    serializer.BeginArray(String("Blocks"), m_blocks.Count());
    for (uint32_t i = 0; i < m_blocks.Count(); ++i)
    {
        serializer.BeginArrayElement(i);
        m_blocks[i]->Write(serializer);
        serializer.EndBlock();
    }
    serializer.EndArray();
}

void CGraph::Read(IObjectSerializer& serializer)
{
    CObject::Read(serializer);
    const int32_t count = int32_t(serializer.ReadBeginArray(String("Blocks")));
    for (int32_t i = 0; i < count; ++i)
    {
        serializer.ReadBeginArrayElement(uint32_t(i));
        const String className = serializer.ReadString();
        CObject* object = m_registry != nullptr ? m_registry->CreateObject(className) : nullptr;
        // Only graph items can be blocks; anything else registered is
        // skipped like an unknown name.
        if (auto* item = dynamic_cast<CGraphItem*>(object))
        {
            item->Read(serializer);
            item->SetGraph(this);
            AddBlock(item);
        }
        else
        {
            // A binary file stores the skipped item's property records:
            // take them in so the next item is read from its own start.
            delete object;
            serializer.BeginProperties(TPropertyList());
            serializer.EndProperties();
        }
        serializer.ReadEndBlock();
    }
    serializer.ReadEndArray();
}

void CGraph::DrawItems(IGraphCanvas& canvas) const
{
    for (const CGraphItem* block : m_blocks)
        if (block->IsVisible())
            block->Draw(canvas);
    for (const CGraphItem* connection : m_connections)
        if (connection->IsVisible())
            connection->Draw(canvas);
}
