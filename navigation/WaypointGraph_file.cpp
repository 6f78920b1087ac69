// The graph record of a ".waypoints" file: u16 node count N, u16 link count
// M, N node records {u32 flags, 3 x f32 position, u8 k, k x u16 link id}, M
// link records {u32 flags, f32 cost, u16 node a, u16 node b}, i32 change
// stamp; little-endian.

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "navigation/WaypointGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PathLib
{
    namespace
    {
        // The fixed parts of the records: a node's flags, position and link
        // count (its link ids follow), a link's flags, cost and ends.
        constexpr uint32_t kNodeRecordBytes = 4 + 3 * 4 + 1;
        constexpr uint32_t kLinkRecordBytes = 4 + 4 + 2 + 2;

        template <typename T>
        T Load(const uint8_t* bytes)
        {
            T value;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        }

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

            // The next size bytes (at most the buffer's size), or null when
            // the file ends before them.
            const uint8_t* Take(uint32_t size)
            {
                if (m_end - m_next < size)
                    Refill();
                if (m_end - m_next < size)
                {
                    m_ok = false;
                    return nullptr;
                }
                const uint8_t* bytes = m_buffer + m_next;
                m_next += size;
                return bytes;
            }
            template <typename T>
            T Get()
            {
                T value{};
                if (const uint8_t* bytes = Take(sizeof value))
                    std::memcpy(&value, bytes, sizeof value);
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
        // Every listed link must have the node as an end, once: the edits
        // (DetachLinks, Compact, the searches) rely on it. Only a link's two
        // ends may list it, so a third listing is wrong whatever the ends
        // are; the node records note the first two nodes that list each link
        // (node ids stay below kNoNode), and the link records check them
        // against the ends. A link's word holds the first lister in its low
        // half and the second in its high half.
        constexpr uint32_t kNoNode = 0xFFFF;
        TGraphArray<uint32_t> listers;
        listers.Resize(linkCount);
        std::fill(listers.begin(), listers.end(), kNoNode << 16 | kNoNode);
        // A record is taken whole and its values picked out of it: one test
        // of the buffer per record, not one per value.
        bool ok = true;
        for (uint32_t i = 0; i < nodeCount && ok; ++i)
        {
            const uint8_t* record = in.Take(kNodeRecordBytes);
            if (!record)
            {
                ok = false;
                break;
            }
            CPathNode& node = m_nodes[i];
            node.id = i;
            node.flags = Load<uint32_t>(record);
            node.position.x = Load<float>(record + 4);
            node.position.y = Load<float>(record + 8);
            node.position.z = Load<float>(record + 12);
            node.island = 0;
            // A position that is no number makes every cost computed from it
            // (node sets' links, meta links) one, and a search never ends.
            ok = std::isfinite(node.position.x) && std::isfinite(node.position.y) && std::isfinite(node.position.z);
            const uint8_t k = record[16];
            const uint8_t* ids = in.Take(2u * k);
            ok = ok && ids != nullptr;
            if (!ok)
                break;
            node.links.Reserve(k);
            for (uint32_t e = 0; e < k && ok; ++e)
            {
                const uint16_t id = Load<uint16_t>(ids + 2 * e);
                ok = id < linkCount && listers[id] >> 16 == kNoNode;
                if (!ok)
                    break;
                uint32_t& listed = listers[id];
                listed = (listed & 0xFFFF) == kNoNode ? (listed & ~0xFFFFu) | i : (listed & 0xFFFF) | i << 16;
                node.links.PushBack(&m_links[id]);
            }
        }
        for (uint32_t j = 0; j < linkCount && ok; ++j)
        {
            const uint8_t* record = in.Take(kLinkRecordBytes);
            if (!record)
            {
                ok = false;
                break;
            }
            CPathLink& link = m_links[j];
            link.id = j;
            link.flags = Load<uint32_t>(record);
            link.cost = Load<float>(record + 4);
            const uint16_t a = Load<uint16_t>(record + 8);
            const uint16_t b = Load<uint16_t>(record + 10);
            // A cost is a length: a negative or NaN one would let a search
            // improve nodes for ever.
            ok = a < nodeCount && b < nodeCount && link.cost >= 0.0f && std::isfinite(link.cost);
            const uint32_t first = listers[j] & 0xFFFF;
            const uint32_t second = listers[j] >> 16;
            ok = ok && (first == kNoNode || first == a || first == b) &&
                 (second == kNoNode || (second != first && (second == a || second == b)));
            if (ok)
            {
                link.a = &m_nodes[a];
                link.b = &m_nodes[b];
            }
            link.extraCost = 0.0f;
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
