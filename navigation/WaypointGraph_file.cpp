// The graph record of a ".waypoints" file: u16 node count N, u16 link count
// M, N node records {u32 flags, 3 x f32 position, u8 k, k x u16 link id}, M
// link records {u32 flags, f32 cost, u16 node a, u16 node b}, i32 change
// stamp; little-endian.

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "navigation/WaypointGraph.h"

#include <cmath>
#include <cstring>

namespace PathLib
{
    namespace
    {
        // Reads that remember whether any fell short. A graph record is
        // hundreds of thousands of small values, so they come out of a
        // buffer filled in large reads instead of one reader call each; the
        // bytes taken into the buffer but not used are given back at the end
        // (the reader is positioned just after the last value taken), so
        // the next record of the file reads on from there.
        class CRecordReader
        {
        public:
            explicit CRecordReader(CFileReaderContainer& reader) : m_reader(reader) {}
            ~CRecordReader()
            {
                if (m_next < m_end)
                    m_reader.Seek(uint32_t(m_reader.GetPosition() - int64_t(m_end - m_next)));
            }
            CRecordReader(const CRecordReader&) = delete;
            CRecordReader& operator=(const CRecordReader&) = delete;

            template <typename T>
            T Get()
            {
                T value{};
                if (m_end - m_next < sizeof value)
                    Refill();
                if (m_end - m_next < sizeof value)
                {
                    m_ok = false;
                    return value;
                }
                std::memcpy(&value, m_buffer + m_next, sizeof value);
                m_next += uint32_t(sizeof value);
                return value;
            }
            bool Ok() const { return m_ok; }

        private:
            void Refill()
            {
                const uint32_t kept = m_end - m_next;
                std::memmove(m_buffer, m_buffer + m_next, kept);
                m_next = 0;
                m_end = kept + m_reader.Read(m_buffer + kept, uint32_t(sizeof m_buffer) - kept);
            }

            CFileReaderContainer& m_reader;
            bool m_ok = true;
            uint32_t m_next = 0;
            uint32_t m_end = 0;
            uint8_t m_buffer[16384];
        };

        class CRecordWriter
        {
        public:
            explicit CRecordWriter(CFileWriterContainer& writer) : m_writer(writer) {}

            template <typename T>
            void Put(const T& value)
            {
                if (m_ok && m_writer.Write(&value, sizeof value) != sizeof value)
                    m_ok = false;
            }
            bool Ok() const { return m_ok; }

        private:
            CFileWriterContainer& m_writer;
            bool m_ok = true;
        };
    }

    bool CWaypointGraph::Read(CFileReaderContainer& reader)
    {
        CRecordReader in(reader);
        const uint16_t nodeCount = in.Get<uint16_t>();
        const uint16_t linkCount = in.Get<uint16_t>();
        if (!in.Ok())
            return false;
        m_nodes = {};
        m_links = {};
        m_nodes.Resize(nodeCount);
        m_links.Resize(linkCount);
        bool ok = true;
        for (uint32_t i = 0; i < nodeCount && ok; ++i)
        {
            CPathNode& node = m_nodes[i];
            node.id = i;
            node.flags = in.Get<uint32_t>();
            node.position.x = in.Get<float>();
            node.position.y = in.Get<float>();
            node.position.z = in.Get<float>();
            node.island = 0;
            // A position that is no number makes every cost computed from it
            // (node sets' links, meta links) one, and a search never ends.
            ok = std::isfinite(node.position.x) && std::isfinite(node.position.y) && std::isfinite(node.position.z);
            const uint8_t k = in.Get<uint8_t>();
            node.links.Reserve(k);
            for (uint32_t e = 0; e < k && ok; ++e)
            {
                const uint16_t id = in.Get<uint16_t>();
                ok = in.Ok() && id < linkCount;
                if (ok)
                    node.links.PushBack(&m_links[id]);
            }
            ok = ok && in.Ok();
        }
        for (uint32_t j = 0; j < linkCount && ok; ++j)
        {
            CPathLink& link = m_links[j];
            link.id = j;
            link.flags = in.Get<uint32_t>();
            link.cost = in.Get<float>();
            const uint16_t a = in.Get<uint16_t>();
            const uint16_t b = in.Get<uint16_t>();
            // A cost is a length: a negative or NaN one would let a search
            // improve nodes for ever.
            ok = in.Ok() && a < nodeCount && b < nodeCount && link.cost >= 0.0f && std::isfinite(link.cost);
            if (ok)
            {
                link.a = &m_nodes[a];
                link.b = &m_nodes[b];
            }
            link.extraCost = 0.0f;
        }
        // Every listed link must have the node as an end, once: the edits
        // (DetachLinks, Compact, the searches) rely on it.
        for (uint32_t i = 0; i < nodeCount && ok; ++i)
        {
            const CPathNode& node = m_nodes[i];
            for (uint32_t e = 0; e < node.links.Count() && ok; ++e)
            {
                const CPathLink* link = node.links[e];
                ok = link->a == &node || link->b == &node;
                for (uint32_t earlier = 0; earlier < e && ok; ++earlier)
                    ok = node.links[earlier] != link;
            }
        }
        const int32_t stamp = in.Get<int32_t>();
        if (!ok || !in.Ok())
        {
            m_nodes = {};
            m_links = {};
            return false;
        }
        m_changeStamp = stamp;
        m_islandTracking = false;
        RebuildTree();
        return true;
    }

    bool CWaypointGraph::CanWrite() const
    {
        if (m_nodes.Count() > kMaxStaticElements || m_links.Count() > kMaxStaticElements)
            return false;
        for (const CPathNode& node : m_nodes)
        {
            if (node.links.Count() > kMaxRecordLinksPerNode)
                return false;
            for (const CPathLink* link : node.links)
                if (link->id >= 0x10000)
                    return false;
        }
        // A link without ends (detached by a run-time update) has no ids to
        // store: Compact first.
        for (const CPathLink& link : m_links)
            if (link.a == nullptr || link.b == nullptr || link.a->id >= 0x10000 || link.b->id >= 0x10000)
                return false;
        return true;
    }

    bool CWaypointGraph::Write(CFileWriterContainer& writer) const
    {
        if (!CanWrite())
            return false;
        CRecordWriter out(writer);
        out.Put(uint16_t(m_nodes.Count()));
        out.Put(uint16_t(m_links.Count()));
        for (const CPathNode& node : m_nodes)
        {
            out.Put(node.flags);
            out.Put(node.position.x);
            out.Put(node.position.y);
            out.Put(node.position.z);
            out.Put(uint8_t(node.links.Count()));
            for (const CPathLink* link : node.links)
                out.Put(uint16_t(link->id));
        }
        for (const CPathLink& link : m_links)
        {
            out.Put(link.flags);
            out.Put(link.cost);
            out.Put(uint16_t(link.a->id));
            out.Put(uint16_t(link.b->id));
        }
        out.Put(m_changeStamp);
        return out.Ok();
    }
}
