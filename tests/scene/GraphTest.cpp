// The node-graph framework: graphs through both serializers, appending on
// read, the deletion order, hit tests at their edges and drawing.
#include "SceneFixtures.h"

#include "scene/graph/FoliageGraph.h"
#include "scene/graph/LensFlareGraph.h"
#include "scene/graph/SectorGraph.h"
#include "scene/reflection/ObjectSerializerScript.h"
#include "script/ScriptTestFixture.h"

#include <algorithm>
#include <cstring>

namespace
{
// Records its own deletion into a shared log.
class CLoggedBlock : public CGraphBlock
{
public:
    // Keeps a reference to the log, so the vector must outlive the block: the tests below declare
    // it first, and locals are destroyed in reverse order.
    CLoggedBlock(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CLoggedBlock() override { m_log.push_back(m_name); }
    const char* GetClassName() const override { return "CLoggedBlock"; }
    const TPropertyList& GetProperties() const override { return PropertiesOf(nullptr); }
    // Differs from the connection's colour, so a recorded FillRect or FillCircle shows which item
    // painted it.
    uint32_t GetColor() const override { return 0xFF112233; }
    // The name doubles as the caption, so its length decides how wide the block is drawn and hit.
    String GetCaption() const override { return String(m_name.c_str()); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class CLoggedConnection : public CGraphConnection
{
public:
    CLoggedConnection(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // Appends to the same log as the blocks do, so one vector shows the order across both kinds.
    ~CLoggedConnection() override { m_log.push_back(m_name); }
    const char* GetClassName() const override { return "CLoggedConnection"; }
    const TPropertyList& GetProperties() const override { return PropertiesOf(nullptr); }
    uint32_t GetColor() const override { return 0xFF445566; }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A lens-flare definition with an element of each kind and an item of a
// class that reading will not know.
std::unique_ptr<CLensFlareGraph> MakeGraph(const CRTTIRegistry& registry)
{
    auto graph = std::make_unique<CLensFlareGraph>();
    // The graph keeps a pointer to the caller's registry, which therefore has to stay alive as
    // long as the graph is used.
    graph->SetRegistry(&registry);
    graph->m_texture = String("flares\\sun.dds");
    graph->m_layoutWidth = 2;
    auto* element = new CLensFlareElement();
    // This value and the other fractions here are sums of powers of two, exact in a float, so the
    // checks after a round trip can use plain equality.
    element->m_position = 0.75f;
    element->m_color = Vec3(0.5f, 0.25f, 1.0f);
    element->m_editorPos = Vec2(10.0f, 20.0f);
    // From here the graph owns the element and deletes it; the caller must not.
    graph->AddBlock(element);
    auto* fixed = new CLensFlareElementStatic();
    fixed->m_position = Vec2(-0.5f, 0.5f);
    fixed->m_imageIndex = 3;
    graph->AddBlock(fixed);
    return graph;
}

// firstBlock is the number of blocks the graph held before reading; the two from MakeGraph are
// expected right behind them. A failed ASSERT leaves only this helper, and the calling test runs
// on.
void ExpectSameGraph(const CLensFlareGraph& read, uint32_t firstBlock = 0)
{
    EXPECT_STREQ(read.m_texture.GetText(), "flares\\sun.dds");
    EXPECT_EQ(read.m_layoutWidth, 2);
    ASSERT_EQ(read.GetBlocks().Count(), firstBlock + 2);
    // The dynamic casts check that reading created the concrete classes in the written order, not
    // just two blocks of some kind.
    const auto* element = dynamic_cast<const CLensFlareElement*>(read.GetBlocks()[firstBlock]);
    const auto* fixed = dynamic_cast<const CLensFlareElementStatic*>(read.GetBlocks()[firstBlock + 1]);
    ASSERT_TRUE(element && fixed);
    EXPECT_EQ(element->m_position, 0.75f);
    EXPECT_EQ(element->m_color.y, 0.25f);
    EXPECT_EQ(element->m_editorPos.y, 20.0f);
    // The owner is no value from MakeGraph: it has to be the graph that was read into, not the one
    // written.
    EXPECT_EQ(element->GetOwner(), &read);
    EXPECT_EQ(fixed->m_position.x, -0.5f);
    EXPECT_EQ(fixed->m_imageIndex, 3u);
}
} // namespace

TEST_F(RegistryTest, GraphsRoundTripThroughBinaryFilesAndReadingAppends)
{
    auto written = MakeGraph(registry);
    const std::vector<uint8_t> bytes = WriteObjectFile(*written);

    CLensFlareGraph read;
    read.SetRegistry(&registry);
    // Already there before reading, so it must stay at index 0 while the two read blocks land at 1
    // and 2, three in all.
    read.AddBlock(new CLensFlareElementBase());
    ASSERT_TRUE(ReadObjectFile(bytes, read));
    EXPECT_TRUE(dynamic_cast<CLensFlareElementBase*>(read.GetBlocks()[0]) != nullptr);
    ExpectSameGraph(read, 1);
}

TEST_F(RegistryTest, AnEmptyGraphWritesAnEmptyBlocksArray)
{
    // Only the reading graph gets a registry; writing a graph without items works without one.
    CFoliageGraph empty;
    CFoliageGraph read;
    read.SetRegistry(&registry);
    ASSERT_TRUE(ReadObjectFile(WriteObjectFile(empty), read));
    EXPECT_EQ(read.GetBlocks().Count(), 0u);
}

class GraphScriptTest : public ScriptTest
{
protected:
    // The framework calls only this override, so the base SetUp has to be called by hand, and
    // before Run needs the script side.
    void SetUp() override
    {
        ScriptTest::SetUp();
        registry.Init();
        Run("class Vector { X = 0.0; Y = 0.0; Z = 0.0; }");
    }
    // Undoes SetUp in reverse: the registry shuts down while the script side is still up.
    void TearDown() override
    {
        registry.Shutdown();
        ScriptTest::TearDown();
    }
    CRTTIRegistry registry;
};

TEST_F(GraphScriptTest, GraphsRoundTripThroughScriptTables)
{
    auto written = MakeGraph(registry);
    CScriptObject table = CScriptObject::CreateTable();
    {
        CObjectSerializerScript serializer(table);
        written->Write(serializer);
    }
    // The class name is stored beside the fields, for the graph as for each block; reading picks
    // the class to create by it.
    EXPECT_STREQ(table.GetString("className"), "CLensFlareGraph");
    const CScriptObject blocks = table.GetValue("Blocks");
    ASSERT_TRUE(blocks.IsArray());
    EXPECT_STREQ(blocks.GetValue(1).GetString("className"), "CLensFlareElementStatic");

    CLensFlareGraph read;
    read.SetRegistry(&registry);
    CObjectSerializerScript serializer(table);
    read.Read(serializer);
    ExpectSameGraph(read);
}

// Of the four items the first three yield nothing: an unknown name, no name at all, and CGraph.
// The fourth becomes block 0, so a skipped item leaves neither a null entry nor a gap, and does
// not end the reading.
TEST_F(GraphScriptTest, UnknownClassNamesAreSkippedAndLaterItemsRead)
{
    CLensFlareGraph read;
    read.SetRegistry(&registry);
    CObjectSerializerScript serializer(Eval("{ length = 2, Blocks = [ {className = \"CNothing\"}, {size = 1},"
                                            " {className = \"CGraph\"}, {className = \"CLensFlareElement\","
                                            " size = 0.5} ] }"));
    read.Read(serializer);
    // The script holds the integer 2, which the float member takes as 2.0.
    EXPECT_EQ(read.m_length, 2.0f);
    ASSERT_EQ(read.GetBlocks().Count(), 1u);
    EXPECT_EQ(static_cast<CLensFlareElement*>(read.GetBlocks()[0])->m_size, 0.5f);
}

TEST(GraphFramework, ClearDeletesConnectionsBeforeBlocks)
{
    std::vector<std::string> log;
    {
        // The inner scope destroys the graph before the log is compared, so the destructor's
        // deletions are in it too.
        CFoliageGraph graph;
        // Blocks and connections are added alternately, so the log cannot come out right by mere
        // order of insertion across the two kinds.
        graph.AddBlock(new CLoggedBlock(log, "block1"));
        graph.AddConnection(new CLoggedConnection(log, "connection1"));
        graph.AddBlock(new CLoggedBlock(log, "block2"));
        graph.AddConnection(new CLoggedConnection(log, "connection2"));
        graph.Clear();
        EXPECT_EQ(graph.GetBlocks().Count() + graph.GetConnections().Count(), 0u);
        // A cleared graph can be filled again; this second round is deleted by the destructor, not
        // by Clear.
        graph.AddBlock(new CLoggedBlock(log, "block3"));
        graph.AddConnection(new CLoggedConnection(log, "connection3"));
    }
    // Within each kind, items go in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"connection1", "connection2", "block1", "block2", "connection3",
                                             "block3"}));
}

TEST(GraphFramework, BlockHitTestsIncludeTheEdges)
{
    std::vector<std::string> log;
    CRecordingCanvas canvas;
    CLoggedBlock shortCaption(log, "ab");  // 12 units wide: the 60-unit minimum
    shortCaption.m_editorPos = Vec2(100.0f, 50.0f);
    // The box reaches 30 to each side and 20 up and down from (100,50): x 70 to 130, y 30 to 70.
    // This point and the next are opposite corners, and both count as hits.
    EXPECT_TRUE(shortCaption.HitTest(canvas, Vec2(70.0f, 30.0f)));
    EXPECT_TRUE(shortCaption.HitTest(canvas, Vec2(130.0f, 70.0f)));
    EXPECT_FALSE(shortCaption.HitTest(canvas, Vec2(130.01f, 50.0f)));
    EXPECT_FALSE(shortCaption.HitTest(canvas, Vec2(100.0f, 70.01f)));
    // Twenty letters at 6 units make 120; 10 units of margin give 130, past the minimum of 60, so
    // the box reaches 65 to each side.
    CLoggedBlock longCaption(log, std::string(20, 'x'));  // 120 wide: half width 65
    longCaption.m_editorPos = Vec2(0.0f, 0.0f);
    EXPECT_TRUE(longCaption.HitTest(canvas, Vec2(-65.0f, 0.0f)));
    EXPECT_FALSE(longCaption.HitTest(canvas, Vec2(65.5f, 0.0f)));
}

TEST(GraphFramework, ConnectionHitTestIsACircleOfRadius20)
{
    std::vector<std::string> log;
    CRecordingCanvas canvas;
    CLoggedConnection connection(log, "c");
    connection.m_editorPos = Vec2(10.0f, 10.0f);
    EXPECT_TRUE(connection.HitTest(canvas, Vec2(30.0f, 10.0f)));
    // Offset (12,16): 144 + 256 = 400 = 20 squared, so this point lies exactly on the circle, away
    // from the axes.
    EXPECT_TRUE(connection.HitTest(canvas, Vec2(22.0f, 26.0f)));
    EXPECT_FALSE(connection.HitTest(canvas, Vec2(30.01f, 10.0f)));
}

TEST(GraphFramework, DrawingGoesBlocksFirstThenConnections)
{
    std::vector<std::string> log;
    CRecordingCanvas canvas;
    CFoliageGraph graph;
    // Left at its default position, which the expected rectangle around (0,0) relies on.
    auto* from = new CLoggedBlock(log, "ab");
    auto* to = new CLoggedBlock(log, "cd");
    to->m_editorPos = Vec2(100.0f, 0.0f);
    // Selection turns the outline and caption from FFA0A0A0 to FFFFFFFF; the fill stays as it is.
    to->SetSelected(true);
    graph.AddBlock(from);
    graph.AddBlock(to);
    auto* connection = new CLoggedConnection(log, "c");
    connection->m_from = from;
    connection->m_to = to;
    // Called once both ends are set, since it places the connection between them: halfway from
    // (0,0) to (100,0) is (50,0), where the two curves meet and the circle sits.
    connection->UpdatePosition();
    graph.AddConnection(connection);
    graph.DrawItems(canvas);
    // A caption of 12 units is centred by starting 6 to the left: -6 for the first block, 94 for
    // the one at 100. The connection overrides no caption, so its last call writes an empty text.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{
                                 "FillRect (-30,-20) (30,20) FF112233",
                                 "DrawRect (-30,-20) (30,20) FFA0A0A0",
                                 "Text (-6,-15) (-6,-15) FFA0A0A0 'ab'",
                                 "FillRect (70,-20) (130,20) FF112233",
                                 "DrawRect (70,-20) (130,20) FFFFFFFF",
                                 "Text (94,-15) (94,-15) FFFFFFFF 'cd'",
                                 "DrawCurve (0,0) (50,0) FF000000 steps 32",
                                 "DrawCurve (50,0) (100,0) FF000000 steps 32 arrow",
                                 "FillCircle (50,0) (20,20) FF445566",
                                 "DrawCircle (50,0) (20,20) FFA0A0A0",
                                 "Text (50,-5) (50,-5) FFA0A0A0 ''",
                             }));
}

TEST(GraphFramework, AConnectionWithOneEndDrawsALineAndAnArrow)
{
    std::vector<std::string> log;
    CRecordingCanvas canvas;
    CLoggedBlock to(log, "b");
    to.m_editorPos = Vec2(0.0f, 40.0f);
    CLoggedConnection connection(log, "c");
    connection.m_to = &to;
    // With no m_from the line starts at the connection's own position, (0,0). The arrow sits at
    // its middle, (0,20), and points along the unit direction (0,1) to the block.
    connection.Draw(canvas);
    ASSERT_GE(canvas.calls.size(), 2u);
    EXPECT_EQ(canvas.calls[0], "DrawLine (0,0) (0,40) FF000000");
    EXPECT_EQ(canvas.calls[1], "Arrow (0,20) (0,1) FF000000");
}

TEST_F(RegistryTest, ABlockCountLargerThanTheFileIsRefused)
{
    auto written = MakeGraph(registry);
    std::vector<uint8_t> bytes = WriteObjectFile(*written);
    const std::string blocks = "Blocks";
    auto at = std::search(bytes.begin(), bytes.end(), blocks.begin(), blocks.end());
    ASSERT_NE(at, bytes.end());
    // The largest int32_t is still positive, so a check for negative counts alone would let it
    // through.
    const int32_t huge = 0x7FFFFFFF;
    // The count's four bytes follow the six letters of the name directly. Copying bytewise avoids
    // writing an int32_t through an address that may not be aligned for it.
    std::memcpy(&*(at + 6), &huge, 4);
    CLensFlareGraph read;
    read.SetRegistry(&registry);
    EXPECT_FALSE(ReadObjectFile(bytes, read));
    EXPECT_EQ(read.GetBlocks().Count(), 0u);
}
