#pragma once

// CGraph: an object that owns its blocks and connections, deletes them
// (connections first) and writes and reads its blocks under "Blocks".
// Connections are not written; a graph kind that has them stores them by
// its own means.

#include "core/DynArray.h"
#include "scene/graph/Object.h"

class CGraphItem;
class CRTTIRegistry;
class IGraphCanvas;

class CGraph : public CObject
{
public:
    CGraph() = default;
    ~CGraph() override;

    // The graph takes ownership.
    void AddBlock(CGraphItem* block) { m_blocks.PushBack(block); }
    void AddConnection(CGraphItem* connection) { m_connections.PushBack(connection); }
    // Deletes every connection, then every block.
    void Clear();

    void Write(IObjectSerializer& serializer) const override;
    // The graph's properties, then its items, each created by class name
    // through the registry and appended to the blocks already there;
    // unknown class names are skipped. Without a registry no item is made.
    void Read(IObjectSerializer& serializer) override;
    // Visible blocks, then visible connections (drawn over the blocks).
    void DrawItems(IGraphCanvas& canvas) const;

    const TDynArray<CGraphItem*>& GetBlocks() const { return m_blocks; }
    const TDynArray<CGraphItem*>& GetConnections() const { return m_connections; }

    // The registry whose classes the graph's items are made from (not
    // owned; null: items are skipped).
    void SetRegistry(const CRTTIRegistry* registry) { m_registry = registry; }
    const CRTTIRegistry* GetRegistry() const { return m_registry; }

protected:
    TDynArray<CGraphItem*> m_blocks;
    TDynArray<CGraphItem*> m_connections;
    const CRTTIRegistry* m_registry = nullptr;
};
