// Lens-flare definitions: loading from the scripts folder, texture
// references, drawing into the frame's flare records, the fade factor and
// saving through the scripts' "TextSerialize".
#include "SceneFixtures.h"

#include "render/RenderFrameData.h"
#include "scene/graph/LensFlareDefinitions.h"
#include "script/ScriptTestFixture.h"
#include "support/RecordingMessageSink.h"

#include <map>

namespace
{
// Hands out distinct fake textures (never dereferenced) and counts the
// references held per bare name.
class CFakeTextures : public ILensFlareTextures
{
public:
    // A new name gets the next id, a known one its old id. The right side of the assignment is
    // evaluated first, so size() is taken before the insertion and ids start at 1. The pointer is
    // the id times 16: the first name gives 16, and none is null.
    CTextureRes* Acquire(const String& name) override
    {
        acquired.push_back(name.GetText());
        auto found = ids.find(name.GetText());
        const uintptr_t id = found != ids.end() ? found->second : (ids[name.GetText()] = ids.size() + 1);
        held[id]++;
        return reinterpret_cast<CTextureRes*>(id * 16);
    }
    // Divides by 16 to get the id back. The count may drop below zero, so a release without its
    // acquire shows up in HeldTotal.
    void Release(CTextureRes* texture) override { held[reinterpret_cast<uintptr_t>(texture) / 16]--; }
    uint16_t GetHandle(const CTextureRes* texture) const override
    {
        // The first texture has handle 101, the second 102, so handles differ per name and are
        // never 0.
        return uint16_t(100 + reinterpret_cast<uintptr_t>(texture) / 16);
    }
    int HeldTotal() const
    {
        int total = 0;
        for (const auto& [id, count] : held)
            total += count;
        return total;
    }

    std::map<std::string, uintptr_t> ids;
    std::map<uintptr_t, int> held;
    // Each Acquire call in order, repeats included; Release takes nothing out, so its size shows
    // whether a second load took place.
    std::vector<std::string> acquired;
};

class CFixedCamera : public ILensFlareCamera
{
public:
    Vec3 GetCameraPosition() const override { return position; }
    // Public so that a test can move the camera between calls; the services hold a pointer to it,
    // so the change counts from the next call on.
    Vec3 position{0.0f, 0.0f, 0.0f};
};

const char* const kPath = "data/scriptsbin64/gameplay/const/LensFlareDefinitions.nut";
} // namespace

class LensFlareTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        registry.Init();
        Run("class Vector { X = 0.0; Y = 0.0; Z = 0.0; }");
        // The services point at members of the fixture, so both are filled in before the
        // definitions are created with them.
        services.textures = &textures;
        services.camera = &camera;
        definitions = std::make_unique<CLensFlareDefinitions>(&registry, services);
    }
    void TearDown() override
    {
        // The definitions go first: deleting a referenced one returns its textures, and they were
        // built on the registry that shuts down next.
        definitions.reset();
        registry.Shutdown();
        ScriptTest::TearDown();
    }
    // Puts the text at the path the definitions read from, then loads it. A test may call this
    // repeatedly, each time with new text under the same path.
    bool Load(const std::string& text)
    {
        AddFile(kPath, text);
        return definitions->Load(*m_system);
    }
    // Copied into std::string so that whole lists compare by content and print readably on
    // failure.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const String& name : definitions->GetNames())
            names.push_back(name.GetText());
        return names;
    }

    CRTTIRegistry registry;
    CFakeTextures textures;
    CFixedCamera camera;
    SLensFlareServices services;
    std::unique_ptr<CLensFlareDefinitions> definitions;
    SRenderFrameData frame;
};

TEST_F(LensFlareTest, LoadsTheTablesOfTheFileInFileOrder)
{
    // Four backslashes here are two in the script and one in the value. The number under "skipped"
    // is no table and yields no definition, while zeta's Blocks is no array and leaves it a
    // definition without blocks.
    ASSERT_TRUE(Load("return { sun = { texture = \"textures\\\\flares\\\\sun.dds\", layoutWidth = 2,"
                     "  Blocks = [ {className = \"CLensFlareElement\", position = 0.5},"
                     "             {className = \"CUnknownElement\"},"
                     "             {className = \"CLensFlareElementStatic\", imageIndex = 3} ] },"
                     "  skipped = 12, lamp = {}, zeta = { Blocks = 5 } }"));
    // Alphabetical order would put lamp first, so this tells file order from sorting.
    EXPECT_EQ(Names(), (std::vector<std::string>{"sun", "lamp", "zeta"}));
    CLensFlareGraph* sun = definitions->FindGraph(String("sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->m_layoutWidth, 2);
    ASSERT_EQ(sun->GetBlocks().Count(), 2u);
    // The unknown class between the two known ones is dropped, so the third item of the script is
    // block 1.
    EXPECT_EQ(static_cast<CLensFlareElementStatic*>(sun->GetBlocks()[1])->m_imageIndex, 3u);
    EXPECT_EQ(sun->GetReferenceCount(), 0);
    EXPECT_TRUE(textures.acquired.empty());  // nothing loads before a user
    EXPECT_EQ(definitions->Find(String("skipped")), nullptr);
    EXPECT_EQ(definitions->FindGraph(String("zeta"))->GetBlocks().Count(), 0u);
}

TEST_F(LensFlareTest, AFailingScriptKeepsTheDefinitionsLoaded)
{
    ASSERT_TRUE(Load("return { sun = {} }"));
    // Lives across all three loads, so the counts below are sums.
    CRecordingMessageSink sink;
    // The first text runs without error but returns no table; the second does not compile; the
    // third throws while running. Hence three refusals, two script errors and five messages naming
    // the file.
    for (const char* text : {"return 5", "this is not squirrel", "throw \"broken\""})
    {
        EXPECT_FALSE(Load(text)) << text;
        EXPECT_NE(definitions->Find(String("sun")), nullptr) << text;
    }
    // The definitions' refusal of each, and the script host's line for the
    // two that are script errors (with the file's name and line).
    EXPECT_EQ(sink.Count("not loaded"), 3u);
    EXPECT_EQ(sink.Count("Script error: "), 2u);
    EXPECT_EQ(sink.Count("LensFlareDefinitions.nut"), 5u);
}

TEST_F(LensFlareTest, TexturesLoadWithTheFirstUserAndGoWithTheLast)
{
    // The second element has no texture of its own and adds no name, so the definition lists two
    // names for its two elements plus itself.
    ASSERT_TRUE(Load("return { sun = { texture = \"textures\\\\flares\\\\sun.dds\", Blocks = ["
                     "  {className = \"CLensFlareElement\", customTexture = \"a/b.c/ring.tga\"},"
                     "  {className = \"CLensFlareElement\"} ] } }"));
    ILensFlareDefinition* sun = definitions->Find(String("sun"));
    // The names a definition lists are the ones it loads, with or without
    // a user.
    std::vector<String> names;
    sun->AppendTextureNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].GetText(), "sun");
    // Only the last dot after the last slash starts the extension; the one in the directory "b.c"
    // does not count.
    EXPECT_STREQ(names[1].GetText(), "ring");
    sun->AddRef();
    EXPECT_EQ(textures.acquired, (std::vector<std::string>{"sun", "ring"}));
    sun->AddRef();
    // The second user shares what the first one loaded: still two acquires.
    EXPECT_EQ(textures.acquired.size(), 2u);
    sun->Release();
    // One user is left, so both textures stay held.
    EXPECT_EQ(textures.HeldTotal(), 2);
    sun->Release();
    EXPECT_EQ(textures.HeldTotal(), 0);
    sun->Release();  // one release too many changes nothing
    // Had the extra release reached the textures, the total would be -2.
    EXPECT_EQ(textures.HeldTotal(), 0);
    sun->AddRef();
    // The pointer in sun dangles after this, so only the texture counts may be looked at.
    definitions->Clear();  // deleting a referenced definition gives its textures back
    EXPECT_EQ(textures.HeldTotal(), 0);
}

TEST_F(LensFlareTest, DrawQueuesTheFlareAndRoutesItsElements)
{
    // One element for each of three sprite lists. The layout sizes 0 and -3 are out of range on
    // purpose; both reach the frame as 1.
    ASSERT_TRUE(Load("return { sun = { texture = \"sun\", length = 2.5, layoutWidth = 0, layoutHeight = -3,"
                     " Blocks = ["
                     "  {className = \"CLensFlareElement\", position = 0.5, size = 0.25, rotate = true,"
                     "   color = Vector(), useGlow = true, glowStrength = 2.0, imageIndex = 4},"
                     "  {className = \"CLensFlareElementStatic\", customTexture = \"own.dds\", glowSource = true,"
                     "   useGlow = true, useFlarePositionModifier = true, flareDistance = 0.5},"
                     "  {className = \"CLensFlareElementBase\", size = 0.0} ] } }"));
    Run("q_colour <- Vector(); q_colour.X = 0.5; q_colour.Y = 1.0; q_colour.Z = 0.25;");
    CLensFlareGraph* sun = definitions->FindGraph(String("sun"));
    // The script's Vector() is all zeros, so a real colour is set directly on the element to make
    // the strength visible in the result.
    static_cast<CLensFlareElement*>(sun->GetBlocks()[0])->m_color = Vec3(0.5f, 1.0f, 0.25f);
    // The first user loads the textures, which the handles compared below depend on.
    sun->AddRef();
    // Takes index 0, so the drawn flare becomes number 1 and a sprite whose flare index was left
    // at 0 would be noticed.
    frame.flares.PushBack(SRenderFlare{});
    const Vec3 point(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(sun->HasVisibleElement(point));
    EXPECT_EQ(sun->Draw(frame, String("sun"), point, 0.75f, 1), 1);

    ASSERT_EQ(frame.flares.Count(), 2u);
    const SRenderFlare& flare = frame.flares[1];
    EXPECT_EQ(flare.position[2], 3.0f);
    EXPECT_EQ(flare.intensity, 0.75f);
    EXPECT_EQ(flare.visibility, 1.0f);
    EXPECT_EQ(flare.kind, 1u);
    EXPECT_EQ(flare.length, 2.5f);
    EXPECT_EQ(flare.layoutWidth, 1u);
    EXPECT_EQ(flare.layoutHeight, 1u);

    const uint16_t sunHandle = textures.GetHandle(sun->GetTexture());
    // A glowing element belongs in this list alone; the counts of one in all three lists show that
    // no sprite is queued twice.
    ASSERT_EQ(frame.flareSprites[FLARE_SPRITES_GLOW].Count(), 1u);
    const SRenderFlareSprite& glow = frame.flareSprites[FLARE_SPRITES_GLOW][0];
    EXPECT_EQ(glow.flare, 1u);
    EXPECT_EQ(glow.kind, 0u);
    EXPECT_EQ(glow.position[0], 0.5f);
    EXPECT_EQ(glow.image, 4u);
    EXPECT_EQ(glow.size, 0.25f);
    // Red is 0.5 times 2.0, which gives 1.0; blue is 0.25 times 2.0, which gives 0.5.
    EXPECT_EQ(glow.colour[0], 1.0f);  // times the glow strength
    EXPECT_EQ(glow.colour[2], 0.5f);
    // Bit 1 comes from rotate; this element uses neither its own texture nor the position
    // modifier.
    EXPECT_EQ(glow.flags, 1u);
    EXPECT_EQ(glow.texture, sunHandle);

    // This element sets useGlow as well, yet glowSource decides: it lands here and not in the glow
    // list.
    ASSERT_EQ(frame.flareSprites[FLARE_SPRITES_GLOW_SOURCE].Count(), 1u);
    const SRenderFlareSprite& source = frame.flareSprites[FLARE_SPRITES_GLOW_SOURCE][0];
    EXPECT_EQ(source.kind, 1u);
    // 2 for the texture of its own plus 4 for the position modifier; without rotate, bit 1 stays
    // clear.
    EXPECT_EQ(source.flags, 6u);  // own texture and position modifier
    EXPECT_NE(source.texture, sunHandle);
    EXPECT_EQ(source.distance, 0.5f);

    ASSERT_EQ(frame.flareSprites[FLARE_SPRITES_OVERLAY].Count(), 1u);
    const SRenderFlareSprite& plain = frame.flareSprites[FLARE_SPRITES_OVERLAY][0];
    EXPECT_EQ(plain.kind, 0u);  // a plain element: on the axis at 0
    EXPECT_EQ(plain.position[0], 0.0f);
    // A size of zero is passed on as it is, and the element is still queued.
    EXPECT_EQ(plain.size, 0.0f);
    sun->Release();
}

TEST_F(LensFlareTest, ADefinitionWithoutElementsHasNothingVisible)
{
    ASSERT_TRUE(Load("return { empty = {} }"));
    EXPECT_FALSE(definitions->Find(String("empty"))->HasVisibleElement(Vec3(0, 0, 0)));
}

TEST_F(LensFlareTest, TheFadeFactorAtBetweenAndBeyondItsBounds)
{
    CLensFlareGraph graph;
    // The distance is measured from the camera in the services, so a graph built by hand needs
    // them before any factor is asked for.
    graph.SetServices(&services);
    auto* element = new CLensFlareElement();
    element->m_useFlareFadeOut = 1;
    element->m_flareFadeOutBegin = 5.0f;
    element->m_flareFadeOutEnd = 7.0f;
    graph.AddBlock(element);
    // GetFadeFactor is called on the element directly, so it is told its graph here rather than by
    // a load.
    element->SetGraph(&graph);
    struct SCase
    {
        float distance;
        float begin;
        float end;
        float factor;
    };
    // Between the bounds the factor falls in a straight line: at 6 with bounds 5 and 7 it is (7 -
    // 6) / (7 - 5) = 0.5. With both bounds at 5 there is no span to divide by, and it becomes a
    // step: 1 up to and including 5, 0 beyond.
    const SCase cases[] = {{0.0f, 5, 7, 1.0f},  {5.0f, 5, 7, 1.0f}, {6.0f, 5, 7, 0.5f}, {7.0f, 5, 7, 0.0f},
                           {50.0f, 5, 7, 0.0f}, {4.0f, 5, 5, 1.0f}, {5.0f, 5, 5, 1.0f}, {5.5f, 5, 5, 0.0f}};
    for (const SCase& c : cases)
    {
        element->m_flareFadeOutBegin = c.begin;
        element->m_flareFadeOutEnd = c.end;
        // The flare is at the origin, so the y coordinate alone is the distance.
        camera.position = Vec3(0.0f, c.distance, 0.0f);
        EXPECT_FLOAT_EQ(element->GetFadeFactor(Vec3(0, 0, 0)), c.factor) << c.distance << " " << c.end;
        // The graph's only element decides its visibility, so at a factor of exactly 0 nothing is
        // visible.
        EXPECT_EQ(graph.HasVisibleElement(Vec3(0, 0, 0)), c.factor > 0.0f);
    }
    // The same distance of 6 along another axis, so the factor is again 0.5 and must show in the
    // colour of the drawn sprite.
    camera.position = Vec3(6.0f, 0.0f, 0.0f);
    element->m_flareFadeOutBegin = 5.0f;
    element->m_flareFadeOutEnd = 7.0f;
    graph.Draw(frame, String(), Vec3(0, 0, 0), 1.0f, 0);
    ASSERT_EQ(frame.flareSprites[FLARE_SPRITES_OVERLAY].Count(), 1u);
    EXPECT_FLOAT_EQ(frame.flareSprites[FLARE_SPRITES_OVERLAY][0].colour[0], 0.5f);
}

TEST_F(LensFlareTest, SaveHandsTheTablesToTextSerializeAndTheyLoadBack)
{
    ASSERT_TRUE(Load("return { sun = { texture = \"sun\", length = 3.0, Blocks = ["
                     "  {className = \"CLensFlareElementStatic\", position = Vector(), flareDistance = 2.0} ] } }"));
    // Writes the tables back as script text the way the game's scripts
    // would: a return of one table literal.
    Run("function q_Text(v) {"
        "  if (v == null) return \"null\";"
        "  if (typeof v == \"string\") return \"\\\"\" + v + \"\\\"\";"
        "  if (typeof v == \"instance\") return \"q_Vec(\" + v.X + \",\" + v.Y + \",\" + v.Z + \")\";"
        "  if (typeof v == \"array\") { local s = \"[\"; foreach (e in v) s += q_Text(e) + \",\"; return s + \"]\"; }"
        "  if (typeof v == \"table\") { local s = \"{\"; foreach (k, e in v) s += k + \"=\" + q_Text(e) + \",\";"
        "    return s + \"}\"; }"
        "  if (typeof v == \"float\") return \"(\" + v + \").tofloat()\";"
        "  return \"\" + v; }\n"
        "function q_Vec(x, y, z) { local v = Vector(); v.X = x; v.Y = y; v.Z = z; return v; }\n"
        "q_saved <- null; q_header <- null; q_path <- null;\n"
        "function TextSerialize(table, path, header) {"
        "  q_saved = \"return \" + q_Text(table); q_header = header; q_path = path; return true; }");
    ASSERT_TRUE(definitions->Save(*m_system));
    const CScriptObject root = CScriptObject::GetRootTable();
    EXPECT_STREQ(root.GetString("q_header"), "//Written by Lens Flare Editor\n");
    EXPECT_TRUE(std::string(root.GetString("q_path")).ends_with("gameplay/const/LensFlareDefinitions.nut"));
    const std::string saved = root.GetString("q_saved");
    // The saved text calls q_Vec, so it has to be loaded while the functions defined above still
    // exist.
    ASSERT_TRUE(Load(saved)) << saved;
    // Looked up anew, since the load has replaced the definitions.
    CLensFlareGraph* sun = definitions->FindGraph(String("sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->m_length, 3.0f);
    ASSERT_EQ(sun->GetBlocks().Count(), 1u);
    EXPECT_EQ(static_cast<CLensFlareElementStatic*>(sun->GetBlocks()[0])->m_flareDistance, 2.0f);

    // Replaces the function of the same name; its false has to come back as the result of Save.
    Run("function TextSerialize(table, path, header) { return false; }");
    EXPECT_FALSE(definitions->Save(*m_system));
}

TEST(LensFlareTextureName, TheBareFileName)
{
    // Both kinds of slash end a directory, only the last extension is cut off, and a path ending
    // in a slash leaves an empty name.
    const char* cases[][2] = {{"textures\\flares\\sun.dds", "sun"}, {"a/b.c/ring", "ring"}, {"x.tar.gz", "x.tar"},
                              {"plain", "plain"},                   {"dir/", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetLensFlareTextureName(String(c[0])).GetText(), c[1]) << c[0];
}
