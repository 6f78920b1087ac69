// The script-table form on our VM: the seven value forms both ways, the
// class name, arrays of item tables, and what the form leaves out.
#include "SceneFixtures.h"

#include "scene/graph/LensFlareGraph.h"
#include "scene/reflection/ObjectSerializerScript.h"
#include "script/ScriptTestFixture.h"

namespace
{
// An object with one field for each of the seven script forms, plus a double and an enum value,
// which have none. The list belongs to the object and is filled through Add, so the class needs no
// entry in the registry.
class CForms : public CObject
{
public:
    const char* GetClassName() const override { return "CForms"; }
    const TPropertyList& GetProperties() const override { return list; }
    void Add(const CRTTIRegistry& registry, const char* name, const char* type, const void* field)
    {
        AddProperty(list, registry, *this, name, type, field);
    }

    uint8_t b = 0;
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0.0f;
    String s;
    Vec2 v2;
    Vec3 v3;
    double d = 0.0;
    int32_t mode = 0;
    TPropertyList list;
};
} // namespace

class ScriptSerializerTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the script below needs its VM, and the registry must be
        // built before Add looks up types. TearDown undoes this in reverse.
        ScriptTest::SetUp();
        registry.Init();
        // Vectors are stored as instances of this script class, so it must exist before a Vec2 or
        // Vec3 is written.
        Run("class Vector { X = 0.0; Y = 0.0; Z = 0.0; }");
        forms.Add(registry, "b", "Bool", &forms.b);
        forms.Add(registry, "i", "Int", &forms.i);
        forms.Add(registry, "u", "UInt", &forms.u);
        forms.Add(registry, "f", "Float", &forms.f);
        forms.Add(registry, "s", "String", &forms.s);
        forms.Add(registry, "v2", "Vec2", &forms.v2);
        forms.Add(registry, "v3", "Vec3", &forms.v3);
        forms.Add(registry, "d", "Double", &forms.d);
        forms.Add(registry, "mode", "EFoliageScaling", &forms.mode);
    }
    void TearDown() override
    {
        registry.Shutdown();
        ScriptTest::TearDown();
    }
    // Reads forms from the table the expression gives.
    void ReadFrom(const std::string& expression)
    {
        CObjectSerializerScript serializer(Eval(expression));
        forms.Read(serializer);
    }

    CRTTIRegistry registry;
    CForms forms;
};

TEST_F(ScriptSerializerTest, TheSevenFormsAreWrittenAndReadBack)
{
    forms.b = 1;
    forms.i = -7;
    forms.u = 4294967295u;
    forms.f = 2.5f;
    forms.s = String("text");
    forms.v2 = Vec2(1.0f, 2.0f);
    forms.v3 = Vec3(3.0f, 4.0f, 5.0f);
    forms.d = 8.0;
    forms.mode = 2;
    CScriptObject table = CScriptObject::CreateTable();
    {
        CObjectSerializerScript serializer(table);
        forms.Write(serializer);
    }
    EXPECT_STREQ(table.GetString("className"), "CForms");
    EXPECT_EQ(table.GetValue("b").GetKind(), CScriptObject::KIND_BOOL);
    EXPECT_EQ(table.GetInt("u"), -1);  // the 32 bits as a signed integer
    EXPECT_EQ(table.GetValue("v2").GetClassName(), String("Vector"));
    EXPECT_EQ(table.GetValue("v2").GetFloat("Z"), 0.0f);
    EXPECT_EQ(table.GetValue("v3").GetFloat("Z"), 5.0f);
    EXPECT_FALSE(table.Exists("d"));     // no script form
    EXPECT_FALSE(table.Exists("mode"));  // enums neither

    CForms read;
    // Offsets are relative to the owner, so the list built for forms also reaches the fields of
    // read. The 1.0 and 3 set below differ from the 8.0 and 2 in forms, which shows that reading
    // leaves both fields alone.
    read.list = forms.list;
    read.d = 1.0;
    read.mode = 3;
    {
        CObjectSerializerScript serializer(table);
        read.Read(serializer);
    }
    EXPECT_EQ(read.b, 1);
    EXPECT_EQ(read.i, -7);
    EXPECT_EQ(read.u, 4294967295u);
    EXPECT_EQ(read.f, 2.5f);
    EXPECT_STREQ(read.s.GetText(), "text");
    EXPECT_EQ(read.v2.y, 2.0f);
    EXPECT_EQ(read.v3.z, 5.0f);
    EXPECT_EQ(read.d, 1.0);
    EXPECT_EQ(read.mode, 3);
}

TEST_F(ScriptSerializerTest, ReadingConvertsWhatTheTableHolds)
{
    struct SCase
    {
        std::string table;
        uint8_t b;
        int32_t i;
        float f;
        const char* s;
    };
    // Numbers are truncated toward zero for an int, so 3.9 gives 3 and -3.9 gives -3. Strings are
    // not parsed: "7" gives 0 for i and "x" gives 0.0 for f. A bool takes the truth of the value,
    // so 2 and an empty table both give 1. Fields without a slot keep the 5, 9.0 or "old" set
    // before the read.
    const SCase cases[] = {
        {"{b = 2, i = 3.9, f = 4, s = 12}", 1, 3, 4.0f, "12"},
        {"{b = 0, i = -3.9, f = \"x\", s = 1.5}", 0, -3, 0.0f, "1.5"},
        {"{b = \"\", i = \"7\", f = 0.5, s = true}", 1, 0, 0.5f, "true"},
        {"{b = {}, i = 2147483647}", 1, 2147483647, 9.0f, "old"},
        {"{b = false}", 0, 5, 9.0f, "old"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.table);
        forms.b = 9;
        forms.i = 5;
        forms.f = 9.0f;
        forms.s = String("old");
        ReadFrom(c.table);
        EXPECT_EQ(forms.b, c.b == 9 ? 9 : c.b);
        EXPECT_EQ(forms.i, c.i);
        EXPECT_EQ(forms.f, c.f);
        EXPECT_STREQ(forms.s.GetText(), c.s);
    }
}

TEST_F(ScriptSerializerTest, NullAndMissingSlotsLeaveTheFields)
{
    forms.b = 1;
    forms.u = 12;
    forms.v3 = Vec3(1, 2, 3);
    // A null slot counts like a missing one: b keeps its 1, and u and v3, which the table does not
    // name, keep their values.
    ReadFrom("{b = null, v2 = Vector()}");
    EXPECT_EQ(forms.b, 1);
    EXPECT_EQ(forms.u, 12u);
    EXPECT_EQ(forms.v3.y, 2.0f);
}

TEST_F(ScriptSerializerTest, AVec2IgnoresZ)
{
    Run("q_v <- Vector(); q_v.X = 1.5; q_v.Y = -2.0; q_v.Z = 5.0;");
    // Both slots refer to the same instance; v2 takes X and Y and drops the 5.0 that v3 reads from
    // Z.
    ReadFrom("{v2 = q_v, v3 = q_v}");
    EXPECT_EQ(forms.v2.x, 1.5f);
    EXPECT_EQ(forms.v2.y, -2.0f);
    EXPECT_EQ(forms.v3.z, 5.0f);
}

TEST_F(ScriptSerializerTest, WithoutAVectorClassVectorsAreStoredAsNull)
{
    Run("delete getroottable().Vector;");
    forms.v3 = Vec3(1, 2, 3);
    CScriptObject table = CScriptObject::CreateTable();
    CObjectSerializerScript serializer(table);
    forms.Write(serializer);
    // The slot is written and holds null, unlike d and mode in the first test, for which no slot
    // is made.
    EXPECT_TRUE(table.Exists("v3"));
    EXPECT_TRUE(table.GetValue("v3").IsNull());
}

TEST_F(ScriptSerializerTest, RawOperationsDoNothing)
{
    CScriptObject table = CScriptObject::CreateTable();
    CObjectSerializerScript serializer(table);
    // These calls carry no name to store a value under, so the table stays empty. The read calls
    // below leave their targets alone, which is why those start from recognisable values such as
    // 33 and 9.
    serializer.WriteUInt(14);
    serializer.WriteInt(-1);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    serializer.WriteData(bytes, 4);
    EXPECT_EQ(table.GetSize(), 0);
    uint32_t version = 0;
    int32_t value = 33;
    uint8_t read[4] = {9, 9, 9, 9};
    serializer.ReadUInt(version);
    serializer.ReadInt(value);
    serializer.ReadData(read, 4);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(value, 33);
    EXPECT_EQ(read[0], 9);
    EXPECT_TRUE(serializer.ReadString().IsEmpty());
    // A name that the table lacks counts as an array of no elements.
    EXPECT_EQ(serializer.ReadBeginArray(String("Blocks")), 0u);
    serializer.ReadEndArray();
}

TEST_F(ScriptSerializerTest, ArraysElementsAndBlocksNest)
{
    CScriptObject table = CScriptObject::CreateTable();
    {
        CObjectSerializerScript serializer(table);
        serializer.BeginArray(String("list"), 2);
        for (uint32_t i = 0; i < 2; ++i)
        {
            // An element is opened by its index and closed with EndBlock, just as a named block
            // is. WriteString in between sets className in the table that is open, so the element
            // at index 1 gets "item1".
            serializer.BeginArrayElement(i);
            serializer.WriteString(String::Format("item%u", i));
            serializer.EndBlock();
        }
        serializer.EndArray();
        serializer.BeginBlock(String("block"));
        serializer.WriteString(String("inner"));
        serializer.EndBlock();
    }
    // A plain evaluation still works after the nested calls, so they left the VM usable.
    EXPECT_EQ(Eval("1").ToInteger(), 1);
    const CScriptObject list = table.GetValue("list");
    ASSERT_TRUE(list.IsArray());
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_STREQ(list.GetValue(1).GetString("className"), "item1");
    EXPECT_STREQ(table.GetValue("block").GetString("className"), "inner");

    CObjectSerializerScript reader(table);
    EXPECT_EQ(reader.ReadBeginArray(String("list")), 2u);
    // An element can be opened by its index without visiting the ones before it; element 0 is
    // passed over here.
    reader.ReadBeginArrayElement(1);
    EXPECT_STREQ(reader.ReadString().GetText(), "item1");
    reader.ReadEndBlock();
    reader.ReadEndArray();
    reader.ReadBeginBlock(String("block"));
    EXPECT_STREQ(reader.ReadString().GetText(), "inner");
    reader.ReadEndBlock();
}
