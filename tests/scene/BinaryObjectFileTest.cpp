// Binary object files: round trips, the layout byte by byte, the versioning
// rules carried by names, and damaged files refused whole with the object
// left as it was.
#include "SceneFixtures.h"

#include "support/RecordingMessageSink.h"
#include "core/Quaternion.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "scene/graph/FoliageGraph.h"
#include "scene/graph/SectorGraph.h"

#include <cstring>
#include <map>

namespace
{
// An object whose property list the test writes: every plain kind, a string
// and the enum, each in a field of its own.
class CProbe : public CObject
{
public:
    // The name is fixed while the list belongs to each object, so two probes with different lists
    // stand for two versions of one class.
    const char* GetClassName() const override { return "CProbe"; }
    const TPropertyList& GetProperties() const override { return list; }
    // Logs what the reader hands over when a stored type differs from the listed one, as
    // "name:type:size", and leaves the property's own field alone. The log tells a conversion from
    // a plain read and shows the order of the calls.
    void ConvertProperty(const SPropertyDescription& property, const String& storedType, const void* data,
                         uint32_t size) override
    {
        converted.push_back(std::string(property.name.GetText()) + ":" + storedType.GetText() + ":" +
                            std::to_string(size));
        if (data != nullptr && size >= 4)
            std::memcpy(&convertedValue, data, 4);
    }

    void Add(const CRTTIRegistry& registry, const char* name, const char* type, const void* field)
    {
        AddProperty(list, registry, *this, name, type, field);
    }
    // Every field under its own kind's name.
    void AddAll(const CRTTIRegistry& registry)
    {
        // Registers 17 properties. The test that raises a file's property count to 18 relies on
        // this number, so a kind added here must change it too.
        Add(registry, "b", "Bool", &b);
        Add(registry, "i8", "Int8", &i8);
        Add(registry, "u8", "UInt8", &u8);
        Add(registry, "i16", "Int16", &i16);
        Add(registry, "u16", "UInt16", &u16);
        Add(registry, "i32", "Int", &i32);
        Add(registry, "u32", "UInt", &u32);
        Add(registry, "i64", "Int64", &i64);
        Add(registry, "u64", "UInt64", &u64);
        Add(registry, "f", "Float", &f);
        Add(registry, "d", "Double", &d);
        Add(registry, "v2", "Vec2", &v2);
        Add(registry, "v3", "Vec3", &v3);
        Add(registry, "v4", "Vec4", &v4);
        Add(registry, "q", "Quaternion", &q);
        Add(registry, "s", "String", &s);
        Add(registry, "mode", "EFoliageScaling", &mode);
    }
    // Signed fields get negative values and unsigned ones values past the signed range of the same
    // width, so a wrong sign or width shows: 250 taken as Int8 would be -6, and the UInt64 value
    // lies above the Int64 maximum of about 9.22e18.
    void Fill()
    {
        b = true;
        i8 = -5;
        u8 = 250;
        i16 = -30000;
        u16 = 65000;
        i32 = -123456789;
        u32 = 4000000000u;
        i64 = -1234567890123LL;
        u64 = 18000000000000000000ULL;
        f = 1.25f;
        d = -2.5e100;
        v2 = Vec2(1.0f, -2.0f);
        v3 = Vec3(3.0f, 4.0f, 5.0f);
        v4 = Vec4(6.0f, 7.0f, 8.0f, 9.0f);
        q = Quaternion(0.5f, 0.25f, -0.25f, 0.75f);
        s = String("hello file");
        // This must be a named value of the enum: enums are stored by name, and an unnamed one
        // would not come back.
        mode = 2;
    }
    bool SameValues(const CProbe& o) const
    {
        return b == o.b && i8 == o.i8 && u8 == o.u8 && i16 == o.i16 && u16 == o.u16 && i32 == o.i32 &&
               u32 == o.u32 && i64 == o.i64 && u64 == o.u64 && f == o.f && d == o.d && v2.x == o.v2.x &&
               v2.y == o.v2.y && v3.x == o.v3.x && v3.y == o.v3.y && v3.z == o.v3.z && v4.x == o.v4.x &&
               v4.w == o.v4.w && q.w == o.q.w && q.z == o.q.z && s == o.s && mode == o.mode;
    }

    bool b = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0.0f;
    double d = 0.0;
    Vec2 v2;
    Vec3 v3;
    Vec4 v4;
    Quaternion q;
    String s;
    int32_t mode = 0;
    TPropertyList list;
    std::vector<std::string> converted;
    uint32_t convertedValue = 0;
};

// Copies instead of casting, because offsets follow from string lengths and need not be multiples
// of 4, such as 37 in the empty string test. Nothing checks the bounds: four bytes must remain
// from that offset on.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Appends in the host's byte order, which matches the file only on a little-endian machine; the
// expected header spells version 1 as 1, 0, 0, 0.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

// Strings are a byte count and then the characters, without a terminating zero: "seed" takes 4 + 4
// = 8 bytes.
void PutString(std::vector<uint8_t>& bytes, const std::string& text)
{
    PutU32(bytes, uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The type table of a file as {name: size}; its order means nothing.
std::map<std::string, uint32_t> TypeTable(const std::vector<uint8_t>& bytes)
{
    std::map<std::string, uint32_t> table;
    // The last eight bytes are the trailer: the table's offset, then its number of entries. The
    // bytes must therefore be a complete file.
    size_t at = U32At(bytes, bytes.size() - 8);
    const uint32_t count = U32At(bytes, bytes.size() - 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t length = U32At(bytes, at);
        const std::string name(reinterpret_cast<const char*>(bytes.data() + at + 4), length);
        table[name] = U32At(bytes, at + 4 + length);
        at += 8 + length;
    }
    return table;
}
} // namespace

class BinaryObjectFileTest : public RegistryTest
{
};

TEST_F(BinaryObjectFileTest, EveryPlainKindStringAndEnumRoundTrip)
{
    CProbe written;
    written.AddAll(registry);
    written.Fill();
    const std::vector<uint8_t> bytes = WriteObjectFile(written);
    CProbe read;
    read.AddAll(registry);
    ASSERT_TRUE(ReadObjectFile(bytes, read));
    EXPECT_TRUE(read.SameValues(written));
    EXPECT_TRUE(read.converted.empty());
}

TEST_F(BinaryObjectFileTest, ATypeUsedByManyPropertiesIsListedOnce)
{
    CProbe probe;
    probe.Add(registry, "a", "Float", &probe.f);
    probe.Add(registry, "b", "Float", &probe.f);
    probe.Add(registry, "c", "Float", &probe.f);
    probe.Add(registry, "s", "String", &probe.s);
    probe.Add(registry, "t", "String", &probe.s);
    const auto table = TypeTable(WriteObjectFile(probe));
    // The size belongs to the type and not to a value: String is entered with 16 although its
    // values are stored as a count and characters.
    EXPECT_EQ(table, (std::map<std::string, uint32_t>{{"Float", 4}, {"String", 16}}));
}

TEST_F(BinaryObjectFileTest, TheFoliageGraphExampleByteForByte)
{
    auto graph = Create<CFoliageGraph>("CFoliageGraph");
    STempFile file;
    {
        // The writer must be gone before the bytes are read: no other call here ends the file, and
        // the table's place is known only once the body is complete.
        CObjectSerializerBinaryFile writer(file.Writer());
        ASSERT_TRUE(writer.IsValid());
        // Its own data follows the elements: a version and an empty
        // storage count.
        graph->Write(writer);
    }
    std::vector<uint8_t> expected = {'C', 'O', 'b', 'j', 1, 0, 0, 0};
    PutString(expected, "CFoliageGraph");
    PutU32(expected, 2);
    PutString(expected, "spawnGeometry");
    PutString(expected, "String");
    PutU32(expected, 0);
    PutString(expected, "seed");
    PutString(expected, "Int");
    PutU32(expected, 0x12345678);
    PutString(expected, "Blocks");
    PutU32(expected, 0);
    PutU32(expected, 14);
    PutU32(expected, 0);
    // 8 header bytes, 17 for the class name, 4 for the property count, 31 for spawnGeometry, 19
    // for seed, 14 for Blocks with its count, and 8 for the version and storage count make 101.
    ASSERT_EQ(expected.size(), 101u);
    const std::vector<uint8_t> bytes = file.Bytes();
    // The table adds 14 bytes for String and 11 for Int, the trailer 8: 101 + 25 + 8 = 134. Only
    // the body is compared byte by byte, as the order of the two entries is free.
    ASSERT_EQ(bytes.size(), 134u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    EXPECT_EQ(U32At(bytes, 126), 101u);
    EXPECT_EQ(U32At(bytes, 130), 2u);
    EXPECT_EQ(TypeTable(bytes), (std::map<std::string, uint32_t>{{"String", 16}, {"Int", 4}}));
}

TEST_F(BinaryObjectFileTest, AnObjectWithoutPropertiesMakesTheSmallestFile)
{
    auto graph = Create<CSectorGraph>("CSectorGraph");
    STempFile file;
    {
        CObjectSerializerBinaryFile writer(file.Writer());
        // The qualified call runs the base class's Write alone, so nothing that a derived class
        // may add after the properties gets into the file.
        graph->CObject::Write(writer);
    }
    const std::vector<uint8_t> bytes = file.Bytes();
    // 8 bytes of header, 4 + 12 for the class name, 4 for a property count of 0 and 8 of trailer
    // make 36. The table is empty, so its offset, 28, is where the trailer begins.
    ASSERT_EQ(bytes.size(), 24u + 12u);
    EXPECT_EQ(U32At(bytes, 28), 16u + 12u);
    EXPECT_EQ(U32At(bytes, 32), 0u);
}

TEST_F(BinaryObjectFileTest, EnumsWriteTheirNamesAndUnknownValuesTheEmptyName)
{
    CProbe probe;
    probe.Add(registry, "mode", "EFoliageScaling", &probe.mode);
    probe.mode = 3;
    std::vector<uint8_t> bytes = WriteObjectFile(probe);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("Dissolve"), std::end("Dissolve") - 1),
              bytes.end());
    // An enum's type name carries a leading $ in the table, and its size is 4 even though the
    // value is written as text.
    EXPECT_EQ(TypeTable(bytes), (std::map<std::string, uint32_t>{{"$EFoliageScaling", 4}}));

    probe.mode = 7;
    bytes = WriteObjectFile(probe);
    CProbe read;
    read.Add(registry, "mode", "EFoliageScaling", &read.mode);
    read.mode = 1;
    ASSERT_TRUE(ReadObjectFile(bytes, read));
    EXPECT_EQ(read.mode, 1);  // the empty name is no enumerator: the field keeps its value
}

TEST_F(BinaryObjectFileTest, EmptyStringsAreACountOfZero)
{
    CProbe probe;
    probe.Add(registry, "s", "String", &probe.s);
    const std::vector<uint8_t> bytes = WriteObjectFile(probe);
    // class name, count, then "s", "String" and the value's count 0.
    EXPECT_EQ(U32At(bytes, 8 + 10 + 4 + 5 + 10), 0u);
    CProbe read;
    read.Add(registry, "s", "String", &read.s);
    // A start value other than empty shows that a count of zero is assigned and not skipped.
    read.s = String("before");
    ASSERT_TRUE(ReadObjectFile(bytes, read));
    EXPECT_TRUE(read.s.IsEmpty());
}

TEST_F(BinaryObjectFileTest, VersionsAreMatchedByName)
{
    // Written: a, b (Float), c (Vec3), mode (Int).
    CProbe old;
    old.f = 1.5f;
    old.v3 = Vec3(1, 2, 3);
    old.i32 = 2;
    old.u32 = 77;
    old.Add(registry, "a", "Float", &old.f);
    old.Add(registry, "b", "UInt", &old.u32);
    old.Add(registry, "c", "Vec3", &old.v3);
    old.Add(registry, "mode", "Int", &old.i32);
    const std::vector<uint8_t> bytes = WriteObjectFile(old);

    // Read: reordered, b removed, "added" new, c now a Vec4, mode an enum.
    CProbe now;
    now.d = 9.0;
    now.v4 = Vec4(-1, -1, -1, -1);
    now.Add(registry, "mode", "EFoliageScaling", &now.mode);
    now.Add(registry, "added", "Double", &now.d);
    now.Add(registry, "c", "Vec4", &now.v4);
    now.Add(registry, "a", "Float", &now.f);
    ASSERT_TRUE(ReadObjectFile(bytes, now));
    EXPECT_EQ(now.f, 1.5f);
    EXPECT_EQ(now.d, 9.0);                       // absent: the default stays
    EXPECT_EQ(now.v4.x, -1.0f);                  // another type: only handed over
    // The calls come in the order of the reading list, mode before c, although the file holds c
    // first. The stored b has no entry in that list and leaves no trace.
    EXPECT_EQ(now.converted, (std::vector<std::string>{"mode:Int:4", "c:Vec3:12"}));
}

TEST_F(BinaryObjectFileTest, AStoredSizeThatDiffersFromTheTypeIsIgnored)
{
    CProbe probe;
    probe.v3 = Vec3(1, 2, 3);
    probe.Add(registry, "c", "Vec3", &probe.v3);
    std::vector<uint8_t> bytes = WriteObjectFile(probe);
    // The type table says Vec3 has 16 bytes; the value then reads 16 bytes,
    // so the record is rebuilt with 4 more.
    const uint32_t table = U32At(bytes, bytes.size() - 8);
    // The body is 47 bytes: 8 of header, 10 for the class name, 4 for the count, 5 for "c", 8 for
    // "Vec3" and 12 of value. The value stands last, so four appended zeros lengthen it to 16 and
    // the table moves to 51.
    std::vector<uint8_t> changed(bytes.begin(), bytes.begin() + table);
    changed.insert(changed.end(), 4, 0);
    PutString(changed, "Vec3");
    PutU32(changed, 16);
    PutU32(changed, table + 4);
    PutU32(changed, 1);
    CProbe read;
    read.v3 = Vec3(7, 7, 7);
    read.Add(registry, "c", "Vec3", &read.v3);
    // The read still succeeds; only this property is passed over, so the field keeps its 7.
    ASSERT_TRUE(ReadObjectFile(changed, read));
    EXPECT_EQ(read.v3.x, 7.0f);
}

TEST_F(BinaryObjectFileTest, TheFoliageModeIsTakenOverFromAnotherType)
{
    CProbe old;
    old.i32 = 1;
    old.Add(registry, "scaleWithDistanceMode", "Int", &old.i32);
    old.Add(registry, "scaleWithDistance", "Int", &old.i32);
    auto element = Create<CFoliageElement>("CFoliageElement");
    // The file names the class CProbe and is read into a CFoliageElement: reading does not ask for
    // the same class name.
    ASSERT_TRUE(ReadObjectFile(WriteObjectFile(old), *element));
    EXPECT_EQ(element->m_scaleWithDistanceMode, EFoliageScaling::ScaleZ);
}

TEST_F(BinaryObjectFileTest, OnlyPlainValuesOfFourBytesOrMoreBecomeTheFoliageMode)
{
    struct SCase
    {
        const char* type;
        EFoliageScaling expected;
    };
    // Dissolve is the element's default: what a refused conversion keeps.
    const SCase cases[] = {{"Int", EFoliageScaling::ScaleXY},    {"UInt64", EFoliageScaling::ScaleXY},
                           {"Int8", EFoliageScaling::Dissolve},  {"Int16", EFoliageScaling::Dissolve},
                           {"String", EFoliageScaling::Dissolve}};
    for (const SCase& c : cases)
    {
        CProbe old;
        // The candidate fields hold 2, or ScaleXY as text, so the cases differ by stored type
        // alone. The low bytes of a UInt64 come first, so its first four already give 2. String
        // has size 16 in the type table and is refused all the same: size is not the only
        // condition.
        old.i8 = 2, old.i16 = 2, old.i32 = 2, old.u64 = 2, old.s = String("EFoliageScaling::ScaleXY");
        const std::map<std::string, const void*> fields = {
            {"Int", &old.i32}, {"UInt64", &old.u64}, {"Int8", &old.i8}, {"Int16", &old.i16}, {"String", &old.s}};
        old.Add(registry, "scaleWithDistanceMode", c.type, fields.at(c.type));
        auto element = Create<CFoliageElement>("CFoliageElement");
        ASSERT_TRUE(ReadObjectFile(WriteObjectFile(old), *element)) << c.type;
        EXPECT_EQ(element->m_scaleWithDistanceMode, c.expected) << c.type;
    }
}

TEST_F(BinaryObjectFileTest, ReadBeginArrayWithAnotherNameReadsNoCount)
{
    STempFile file;
    {
        CObjectSerializerBinaryFile writer(file.Writer());
        writer.BeginArray(String("Blocks"), 3);
        writer.WriteUInt(99);
    }
    CObjectSerializerBinaryFile reader(file.Reader(), String("t"));
    ASSERT_TRUE(reader.IsValid());
    // The failed comparison uses up the stored name but not the count, so the next read gives 3
    // and not the 6 that begins "Blocks".
    EXPECT_EQ(reader.ReadBeginArray(String("Other")), 0u);
    uint32_t next = 0;
    reader.ReadUInt(next);
    EXPECT_EQ(next, 3u);  // the count was left for the next read
    reader.ReadUInt(next);
    EXPECT_EQ(next, 99u);
    reader.ReadUInt(next);
    EXPECT_EQ(next, 0u);  // past the body: 0, never the type table
}

// ---- Damaged files

class DamagedObjectFileTest : public BinaryObjectFileTest
{
protected:
    // The two fields start with values other than those of Fill, so either of them taken over from
    // a damaged file would show. The refusal must also be reported in exactly one message that
    // names the file.
    void ExpectRefused(const std::vector<uint8_t>& bytes, const char* what)
    {
        SCOPED_TRACE(what);
        CRecordingMessageSink sink;
        CProbe read;
        read.AddAll(registry);
        read.i32 = 31;
        read.s = String("untouched");
        EXPECT_FALSE(ReadObjectFile(bytes, read));
        EXPECT_EQ(read.i32, 31);
        EXPECT_STREQ(read.s.GetText(), "untouched");
        EXPECT_EQ(sink.Count("test.bin"), 1u);
    }

    std::vector<uint8_t> Valid()
    {
        CProbe probe;
        probe.AddAll(registry);
        probe.Fill();
        return WriteObjectFile(probe);
    }
    // Overwrites four bytes in place, so the length and the other offsets stay as they were; the
    // four bytes must lie within the file.
    static void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        std::memcpy(bytes.data() + at, &value, 4);
    }
};

TEST_F(DamagedObjectFileTest, HeaderTrailerAndTableChecks)
{
    const std::vector<uint8_t> valid = Valid();
    const size_t size = valid.size();
    const uint32_t table = U32At(valid, size - 8);
    struct SCase
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each case damages one word. The wrong magic differs in its first letter only, D for C; 7
    // lies inside the 8-byte header; size - 7 is one past the start of the trailer.
    const SCase cases[] = {
        {"wrong magic", 0, 0x6A624F44},
        {"version 2", 4, 2},
        {"table before the body", size - 8, 7},
        {"table inside the trailer", size - 8, uint32_t(size - 7)},
        {"huge table offset", size - 8, 0xFFFFFFF0u},
        {"entry count past the trailer", size - 4, 1000},
        {"huge entry count", size - 4, 0xFFFFFFFFu},
        // The first entry's size (after its name) wraps the growth sums.
        {"huge type size", table + 4 + U32At(valid, table), 0xFFFFFFF0u},
        {"type larger than the body", table + 4 + U32At(valid, table), table},
        {"type name past the table", table, 0x7FFFFFFF},
    };
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> bytes = valid;
        SetU32(bytes, c.at, c.value);
        ExpectRefused(bytes, c.what);
    }
}

TEST_F(DamagedObjectFileTest, APropertyOfATypeMissingFromTheTable)
{
    CProbe probe;
    probe.i32 = 5;
    probe.Add(registry, "i32", "Int", &probe.i32);
    probe.Add(registry, "s", "String", &probe.s);
    std::vector<uint8_t> bytes = WriteObjectFile(probe);
    // Rename the table's "Int" entry: the record's type is no longer listed.
    const uint32_t table = U32At(bytes, bytes.size() - 8);
    // The search starts at the table, so the "Int" in the property's own record stays. Changing
    // one letter keeps the name's length and with it all offsets, so the missing type is the only
    // damage.
    for (size_t at = table; at + 3 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, "Int", 3) == 0)
            bytes[at] = 'X';
    ExpectRefused(bytes, "missing type");
}

TEST_F(DamagedObjectFileTest, EveryPrefixOfAValidFileIsRefused)
{
    const std::vector<uint8_t> valid = Valid();
    // Runs from an empty file to one that lacks its last byte. A cut also moves other data into
    // the last eight bytes, where the trailer is looked up.
    for (size_t length = 0; length < valid.size(); ++length)
    {
        const std::vector<uint8_t> prefix(valid.begin(), valid.begin() + length);
        CRecordingMessageSink sink;
        CProbe read;
        read.AddAll(registry);
        read.i32 = 31;
        EXPECT_FALSE(ReadObjectFile(prefix, read)) << length;
        EXPECT_EQ(read.i32, 31) << length;
    }
}

TEST_F(DamagedObjectFileTest, AValueRunningIntoTheTypeTableRefusesTheObject)
{
    // The count sits at offset 18, after 8 header bytes and 4 + 6 for "CProbe".
    std::vector<uint8_t> bytes = Valid();
    // The property count grows by one: the reader runs out of body while
    // the values are taken in, before any is applied.
    SetU32(bytes, 8 + 4 + 6, 18);
    ExpectRefused(bytes, "count too large");
}
