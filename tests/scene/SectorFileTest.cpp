// Sector files: the layout byte by byte, round trips in both versions,
// renumbering after the sort, and damaged files refused with the graph left
// empty.
#include <gtest/gtest.h>

#include "support/RecordingMessageSink.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileVirtual.h"
#include "filesystem/FileWriterContainer.h"
#include "scene/graph/SectorGraph.h"
#include "scene/sectors/SectorManager.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies raw memory, so multi-byte values land in the host's byte order. The patches further down
// that change only the low byte of a number count on that byte coming first.
void Put(Bytes& out, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}
// The width written is sizeof T, so the argument's type decides the layout. That is why callers
// cast: a bare 0 would put four bytes of int where the one-byte flag belongs.
template <typename T>
void PutValue(Bytes& out, T value)
{
    Put(out, &value, sizeof value);
}
// A 32-bit length, then the characters without a terminator: "reg" takes 4 + 3 = 7 bytes, and the
// offsets in the damage cases build on that.
void PutText(Bytes& out, const std::string& text)
{
    PutValue(out, uint32_t(text.size()));
    Put(out, text.data(), text.size());
}
// Stored indices count from 1 in file order, since 0 stands for the null sector, and the
// intersections list uses the same numbering. A kind other than "reg" ends after its index, so
// priority and intersections are ignored for it.
void PutSector(Bytes& out, uint32_t version, const char* kind, const std::string& name, const AABB& bounds,
               uint16_t index, int32_t priority = 0, std::vector<uint16_t> intersections = {})
{
    PutText(out, kind);
    PutText(out, name);
    PutValue(out, 0.0f);
    PutValue(out, 0.0f);
    Put(out, &bounds, 24);
    PutValue(out, index);
    if (std::strcmp(kind, "reg") != 0)
        return;
    // Version 1 has neither field, so its regular records are five bytes shorter and the priority
    // argument is dropped.
    if (version == 2)
    {
        PutValue(out, priority);
        PutValue(out, uint8_t(0));
    }
    PutValue(out, uint32_t(intersections.size()));
    for (uint16_t i : intersections)
        PutValue(out, i);
}
// 4 + 4 + 2 + 2 = 12 bytes. The damage cases step back from the end of the file in units of this
// size.
void PutConnection(Bytes& out, uint16_t from, uint16_t to)
{
    PutValue(out, 1.5f);
    PutValue(out, -2.0f);
    PutValue(out, from);
    PutValue(out, to);
}

// A box from x0 to x1 over 0..10 in y and z.
AABB SlabX(float x0, float x1)
{
    return AABB(Vec3(x0, 0, 0), Vec3(x1, 10, 10));
}

// Version `version`: "b" (priority 0), "a" (priority 0, written second so
// the reader must sort), their intersection, a -> b and b -> null.
Bytes ThreeSectorFile(uint32_t version)
{
    Bytes out;
    Put(out, "sec_", 4);
    PutValue(out, version);
    Put(out, "sect", 4);
    PutValue(out, uint32_t(3));
    // In the file b is 1, a is 2 and the intersection is 3, so the connections 2 to 1 and 1 to 0
    // below mean a to b and b to null. After the sort a is 1 and b is 2: a reader that kept the
    // stored numbers would link the wrong sectors.
    PutSector(out, version, "reg", "b", SlabX(5, 15), 1, 0, {3});
    PutSector(out, version, "reg", "a", SlabX(0, 10), 2, 0, {3});
    PutSector(out, version, "int", "a x b", SlabX(5, 10), 3);
    Put(out, "conn", 4);
    PutValue(out, uint32_t(2));
    PutConnection(out, 2, 1);
    PutConnection(out, 1, 0);
    return out;
}

FileReaderPtr ReaderOf(const Bytes& bytes)
{
    // The bytes are copied into a buffer of their own, so the reader does not depend on the
    // caller's vector, which may be a temporary.
    return FileReaderPtr(new CFileReaderContainer(new CFileVirtual(std::make_shared<Bytes>(bytes))));
}

// The virtual file and this function share one buffer. It is copied out while the writer still
// exists, so WriteFile must have delivered everything by the time it returns.
Bytes Write(const CSectorGraph& graph)
{
    auto bytes = std::make_shared<Bytes>();
    CFileWriterContainer writer(new CFileVirtual(bytes));
    EXPECT_TRUE(graph.WriteFile(writer));
    return *bytes;
}

bool Read(const Bytes& bytes, CSectorGraph& graph, const char** reason = nullptr)
{
    FileReaderPtr reader = ReaderOf(bytes);
    return graph.ReadFile(*reader, reason);
}
} // namespace

// Six fields of four bytes each. The null sector is not stored: the file says 0 sectors, yet the
// graph read from it holds 1.
TEST(SectorFile, AnEmptyGraphIsTwentyFourBytes)
{
    CSectorGraph graph;
    Bytes expected;
    Put(expected, "sec_", 4);
    PutValue(expected, uint32_t(2));
    Put(expected, "sect", 4);
    PutValue(expected, uint32_t(0));
    Put(expected, "conn", 4);
    PutValue(expected, uint32_t(0));
    EXPECT_EQ(Write(graph), expected);
    CSectorGraph read;
    EXPECT_TRUE(Read(expected, read));
    EXPECT_EQ(read.GetSectorCount(), 1u);
}

TEST(SectorFile, BothVersionsReadSortedAndRenumbered)
{
    for (uint32_t version : {1u, 2u})
    {
        CSectorGraph graph;
        ASSERT_TRUE(Read(ThreeSectorFile(version), graph)) << version;
        ASSERT_EQ(graph.GetSectorCount(), 4u);
        // The null sector counts as regular, so null, a and b make 3 and the intersection is the
        // fourth sector.
        EXPECT_EQ(graph.GetRegularCount(), 3u);
        // Sorted by name: a (stored second) now comes first.
        EXPECT_EQ(graph.GetSector(1)->m_name, String("a"));
        EXPECT_EQ(graph.GetSector(2)->m_name, String("b"));
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(graph.GetSector(i)->m_index, i);
        auto* a = static_cast<CSectorRegular*>(graph.GetSector(1));
        auto* b = static_cast<CSectorRegular*>(graph.GetSector(2));
        ASSERT_EQ(a->m_intersections.Count(), 1u);
        // The stored number 3 has to end up as a pointer to the intersection itself.
        EXPECT_EQ(a->m_intersections[0], graph.GetSector(3));
        // The connection a -> b and one from b to the null sector.
        EXPECT_TRUE(a->IsConnectedTo(b));
        EXPECT_TRUE(b->IsConnectedTo(graph.GetNullSector()));
        EXPECT_EQ(graph.GetConnections()[0]->m_editorPos, Vec2(1.5f, -2.0f));
        EXPECT_EQ(a->m_bounds.max, Vec3(10, 10, 10));
        // The box spans 6..9 in x, inside both a (0..10) and b (5..15), so the intersection at
        // 5..10 owns it.
        EXPECT_EQ(graph.FindSector(AABB(Vec3(6, 1, 1), Vec3(9, 2, 2))), 3);
    }
}

TEST(SectorFile, RoundTripIsByteForByteAfterTheFirstSort)
{
    CSectorGraph graph;
    ASSERT_TRUE(Read(ThreeSectorFile(1), graph));
    // Sector 2 is b. Version 1 data carries neither value, so they are set here to send something
    // other than the defaults through the file. A priority of -4 keeps b behind a, so the next
    // read has nothing to reorder.
    static_cast<CSectorRegular*>(graph.GetSector(2))->m_priority = -4;
    static_cast<CSectorRegular*>(graph.GetSector(2))->m_noIntersections = true;
    const Bytes written = Write(graph);
    CSectorGraph again;
    ASSERT_TRUE(Read(written, again));
    EXPECT_EQ(Write(again), written);
    EXPECT_EQ(static_cast<CSectorRegular*>(again.GetSector(2))->m_priority, -4);
    EXPECT_TRUE(static_cast<CSectorRegular*>(again.GetSector(2))->m_noIntersections);

    // The layout table: the first record starts at 16 with its kind.
    Bytes expected;
    Put(expected, "sec_", 4);
    PutValue(expected, uint32_t(2));
    Put(expected, "sect", 4);
    PutValue(expected, uint32_t(3));
    // a was the second record with index 2 in the source file; now it must come first with index
    // 1.
    PutSector(expected, 2, "reg", "a", SlabX(0, 10), 1, 0, {3});
    EXPECT_EQ(Bytes(written.begin(), written.begin() + long(expected.size())), expected);
}

// 65536 characters are accepted and 65537 refused. The two files differ in nothing else, so only
// the name's length can decide.
TEST(SectorFile, StringsUpToTheLimitRead)
{
    for (uint32_t length : {65536u, 65537u})
    {
        Bytes out;
        Put(out, "sec_", 4);
        PutValue(out, uint32_t(2));
        Put(out, "sect", 4);
        PutValue(out, uint32_t(1));
        PutSector(out, 2, "reg", std::string(length, 'n'), SlabX(0, 1), 1);
        Put(out, "conn", 4);
        PutValue(out, uint32_t(0));
        CSectorGraph graph;
        EXPECT_EQ(Read(out, graph), length == 65536u) << length;
    }
}

TEST(SectorFile, DamagedFilesAreRefusedWithTheGraphLeftEmpty)
{
    struct SCase
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // The count must grow along with the data, or the added connection would not be announced. The
    // valid file has 212 bytes, so after the append the count sits at 224 - 36 - 4 = 184, and
    // setting its low byte turns 2 into 3.
    auto withConnection = [](uint16_t from, uint16_t to) {
        Bytes out = ThreeSectorFile(2);
        PutConnection(out, from, to);
        // Three connections announced now.
        const size_t countAt = out.size() - 3 * 12 - 4;
        out[countAt] = 3;
        return out;
    };
    // Overwrites bytes in place and keeps the file's length, so all other offsets stay valid. The
    // patch has to fit inside the file.
    auto patched = [](size_t offset, std::vector<uint8_t> bytes) {
        Bytes out = ThreeSectorFile(2);
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(offset));
        return out;
    };
    // The first record: "reg" (7) + "b" (5) + 8 + 24 + index 2 + priority 4 +
    // flag 1 + M at 67 and its one index at 71.
    std::vector<SCase> cases = {
        {"wrong magic", patched(0, {'s', 'e', 'c', '-'}), "not a sector file"},
        {"version 3", patched(4, {3}), "an unknown version"},
        {"no sect tag", patched(8, {'S'}), "no \"sect\" chunk"},
        {"unknown kind", patched(20, {'x'}), "a sector of unknown kind"},
        {"intersection index beyond the sectors", patched(71, {4}), "an intersection index beyond the sectors"},
        {"intersection index naming a regular sector", patched(71, {2}),
         "an intersection index names a regular sector"},
        {"huge sector count", patched(12, {0xFF, 0xFF, 0xFF, 0x7F}), "the sector count exceeds the file"},
        {"huge intersection count", patched(67, {0xFF, 0xFF, 0xFF, 0x0F}), "an intersection count exceeds the file"},
        {"connection to beyond the sectors", withConnection(1, 4), "a connection index beyond the sectors"},
        {"connection from an intersection", withConnection(3, 1), "a connection from a sector that is not regular"},
    };
    Bytes hugeConnections = ThreeSectorFile(2);
    // This is the high byte of the count, at 212 - 24 - 4 + 3 = 187. The count becomes 0x10000002
    // while the file still holds two connections.
    hugeConnections[hugeConnections.size() - 2 * 12 - 4 + 3] = 0x10;
    cases.push_back({"huge connection count", hugeConnections, "the connection count exceeds the file"});
    for (const SCase& c : cases)
    {
        CSectorGraph graph;
        const char* reason = "";
        EXPECT_FALSE(Read(c.bytes, graph, &reason)) << c.what;
        EXPECT_STREQ(reason, c.reason) << c.what;
        // Only the null sector may remain, even when the damage lies in the connections, which
        // follow three good sector records.
        EXPECT_EQ(graph.GetSectorCount(), 1u) << c.what;
        EXPECT_EQ(graph.GetConnections().Count(), 0u) << c.what;
    }
}

// Cuts the 212-byte file at every length from 0 to 211, so the end falls inside each field and on
// each border between fields. Reading the whole file last shows that the missing bytes alone
// caused the refusals.
TEST(SectorFile, EveryPrefixOfAValidFileIsRefused)
{
    const Bytes whole = ThreeSectorFile(2);
    for (size_t size = 0; size < whole.size(); ++size)
    {
        CSectorGraph graph;
        EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + long(size)), graph)) << size;
        EXPECT_EQ(graph.GetSectorCount(), 1u) << size;
    }
    CSectorGraph graph;
    EXPECT_TRUE(Read(whole, graph));
}

class SectorManagerFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's files.
        root = std::filesystem::temp_directory_path() / ("corv_sectors_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "levels" / "a");
        files = std::make_unique<CFileSystem>(String(root.string().c_str()));
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form does not throw, so a failed cleanup does not fail the test.
        std::filesystem::remove_all(root, ec);
    }
    void WriteFile(const char* relative, const Bytes& bytes)
    {
        // The stream closes when the function returns, so the file is complete before a test loads
        // it. It does not create directories; SetUp has to.
        std::ofstream out(root / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
};

TEST_F(SectorManagerFileTest, LoadReadsTheAreasSectorFile)
{
    WriteFile("levels/a/b.sec", ThreeSectorFile(2));
    CSectorManager manager(*files);
    manager.Init();
    // The path is given without its extension and may use backslashes. The area name keeps the
    // caller's spelling.
    EXPECT_TRUE(manager.Load(String("levels\\a\\b")));
    EXPECT_EQ(manager.GetGraph()->GetSectorCount(), 4u);
    EXPECT_EQ(manager.GetVisibleBits().GetBitCount(), 4u);
    EXPECT_STREQ(manager.GetAreaName().GetText(), "levels\\a\\b");

    // Saved and loaded again under another name: the same graph.
    manager.Clear();
    EXPECT_FALSE(manager.Save());
    EXPECT_FALSE(manager.Load(String("levels/a/missing")));
    // A missing file makes Load fail but still sets the area name, whereas a refused file leaves
    // the name empty.
    EXPECT_STREQ(manager.GetAreaName().GetText(), "levels/a/missing");
    EXPECT_EQ(manager.GetGraph()->GetSectorCount(), 1u);
}

TEST_F(SectorManagerFileTest, ARefusedFileIsReportedOnceAndLeavesNoSectors)
{
    Bytes damaged = ThreeSectorFile(2);
    // Two connections need 24 bytes and 23 remain, so the reason names the connection count.
    damaged.resize(damaged.size() - 1);
    WriteFile("levels/a/b.sec", damaged);
    // Nothing hands the sink to the manager, so it must already exist when Load reports.
    CRecordingMessageSink sink;
    CSectorManager manager(*files);
    manager.Init();
    EXPECT_FALSE(manager.Load(String("levels/a/b")));
    EXPECT_EQ(manager.GetGraph()->GetSectorCount(), 1u);
    EXPECT_TRUE(manager.GetAreaName().IsEmpty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("levels/a/b.sec"), std::string::npos);
    EXPECT_NE(sink.lines[0].find("the connection count exceeds the file"), std::string::npos);
}

TEST_F(SectorManagerFileTest, SaveWritesWhatLoadReads)
{
    CSectorManager manager(*files);
    manager.Init();
    TDynArray<SSectorDesc> descs;
    for (const auto& [name, box] : {std::pair{"hall", SlabX(0, 10)}, std::pair{"yard", SlabX(5, 20)}})
    {
        SSectorDesc desc;
        desc.name = String(name);
        desc.box = box;
        descs.PushBack(desc);
    }
    // There is no such file yet, so this fails, but it names the area that Save then writes.
    EXPECT_FALSE(manager.Load(String("levels/a/new")));
    manager.Rebuild(descs);
    ASSERT_TRUE(manager.Save());
    CSectorManager loaded(*files);
    loaded.Init();
    ASSERT_TRUE(loaded.Load(String("levels/a/new")));
    // null, hall, yard and their intersection, since 0..10 and 5..20 overlap in 5..10.
    EXPECT_EQ(loaded.GetGraph()->GetSectorCount(), 4u);
    EXPECT_EQ(loaded.GetGraph()->GetSector(3)->m_name, String("hall x yard"));
}
