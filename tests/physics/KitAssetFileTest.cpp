// The ".hkt" container in both forms: round trips over every object and field
// kind, unknown types carried unparsed, and damaged input refused with a
// reason.
#include "physics/asset/KitAssetFile.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
SKitField Field(const std::string& name, EKitFieldKind kind)
{
    SKitField field;
    field.name = name;
    field.kind = kind;
    return field;
}

// One object of every known type (the last an animation container pointing
// at them all) and a field of every kind, plus an object of a later type.
SKitAsset EveryKind()
{
    SKitAsset asset;
    // Object index and type number are the same here, which is what lets the lines below use a
    // type as an index and the round-trip test expect FindFirst to return the type's own number.
    for (uint32_t type = 0; type < uint32_t(EKitAssetType::Count); ++type)
    {
        SKitObject& object = asset.objects.emplace_back();
        object.type = type;
        object.name = std::string(GetKitAssetTypeName(type)) + " one";
    }
    SKitObject& body = asset.objects[uint32_t(EKitAssetType::RigidBody)];
    SKitField i = Field("motionType", EKitFieldKind::Int);
    i.intValue = -7;
    SKitField f = Field("mass", EKitFieldKind::Float);
    f.floatValue = 0.1f;
    SKitField is = Field("parents", EKitFieldKind::Ints);
    is.ints = {-1, 0, 1, 2147483647};
    SKitField fs = Field("position", EKitFieldKind::Floats);
    // 1/3 has no exact short decimal, 3e38 is close to the largest float, and -0.0f equals 0.0f as
    // a value, so a lost sign shows in the comparison of written bytes.
    fs.floats = {1.0f / 3.0f, -0.0f, 1e-30f, 3e38f};
    SKitField t = Field("bone", EKitFieldKind::Text);
    t.text = "spine & \"neck\" <1>";
    SKitField r = Field("shape", EKitFieldKind::Ref);
    r.intValue = int32_t(EKitAssetType::Shape);
    SKitField none = Field("parent", EKitFieldKind::Ref);
    // -1 is the null reference, allowed in a Ref field but refused inside a Refs list.
    none.intValue = -1;
    SKitField rs = Field("all", EKitFieldKind::Refs);
    // The loop runs up to and including Count: that last index is the later-type object appended
    // at the end, so the list is valid only once that object is in place.
    for (int32_t k = 0; k <= int32_t(EKitAssetType::Count); ++k)
        rs.ints.push_back(k);
    SKitField b = Field("blob", EKitFieldKind::Bytes);
    b.bytes = {0, 255, 16, 'a'};
    SKitField ts = Field("boneNames", EKitFieldKind::Texts);
    // An empty string in the middle and a second "root" must both survive: the list may not be
    // trimmed or made unique.
    ts.texts = {"root", "", "arm <left> & \"hand\"", "root"};
    body.fields = {i, f, is, fs, t, r, none, rs, b, ts, Field("emptyFloats", EKitFieldKind::Floats),
                   Field("noNames", EKitFieldKind::Texts)};

    // The append comes after body is filled, because growing the list may move its objects and
    // leave the body reference dangling.
    SKitObject& later = asset.objects.emplace_back();
    later.type = 777;
    later.name = "later kind";
    later.payload = {0xde, 0xad, 0xbe, 0xef, 0x01};
    return asset;
}

std::vector<uint8_t> Binary(const SKitAsset& asset)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    // EXPECT is used in these helpers because a gtest ASSERT returns from the function without a
    // value and so does not compile in one that returns something.
    EXPECT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
    return bytes;
}

std::string Xml(const SKitAsset& asset)
{
    std::string text;
    std::string reason;
    EXPECT_TRUE(WriteKitAssetXml(asset, text, reason)) << reason;
    return text;
}

SKitAsset Read(const void* data, size_t size)
{
    SKitAsset asset;
    std::string reason;
    EXPECT_TRUE(ReadKitAsset(static_cast<const uint8_t*>(data), size, asset, reason)) << reason;
    return asset;
}
} // namespace

TEST(KitAssetFile, EveryKindRoundTripsThroughBothForms)
{
    const SKitAsset asset = EveryKind();
    const std::vector<uint8_t> binary = Binary(asset);
    EXPECT_EQ(Read(binary.data(), binary.size()), asset);

    const std::string xml = Xml(asset);
    const SKitAsset fromXml = Read(xml.data(), xml.size());
    EXPECT_EQ(fromXml, asset) << xml;
    // Crossing the forms shows that neither holds more than the other: XML read back writes the
    // same bytes, and binary read back writes the same text.
    EXPECT_EQ(Binary(fromXml), binary);
    EXPECT_EQ(Xml(Read(binary.data(), binary.size())), xml);

    EXPECT_EQ(asset.FindFirst(EKitAssetType::Skeleton), int32_t(EKitAssetType::Skeleton));
    SKitAsset empty;
    EXPECT_EQ(empty.FindFirst(EKitAssetType::Skeleton), -1);
    // Binary is called twice, so the pointer and the size come from two vectors. That works
    // because equal assets write equal bytes and both temporaries live until the end of the
    // statement.
    EXPECT_EQ(Read(Binary(empty).data(), Binary(empty).size()), empty);
}

TEST(KitAssetFile, UnknownTypesAreCarriedUnparsed)
{
    // A payload that is no field list at all still reads: it is skipped by
    // its range and written back as it was.
    SKitAsset asset;
    SKitObject& later = asset.objects.emplace_back();
    later.type = uint32_t(EKitAssetType::Count) + 40;
    later.payload = {0xff, 0xff, 0xff, 0xff, 0xff};
    SKitObject& skeleton = asset.objects.emplace_back();
    skeleton.type = uint32_t(EKitAssetType::Skeleton);
    skeleton.fields.push_back(Field("x", EKitFieldKind::Int));

    const std::vector<uint8_t> binary = Binary(asset);
    const SKitAsset back = Read(binary.data(), binary.size());
    EXPECT_EQ(back, asset);
    EXPECT_FALSE(back.objects[0].IsKnownType());
    EXPECT_EQ(back.FindFirst(EKitAssetType::Skeleton), 1);
}

TEST(KitAssetFile, WritersRefuseBrokenReferences)
{
    struct SCase
    {
        const char* what;
        EKitFieldKind kind;
        std::vector<int32_t> refs;
    };
    // Each case is tried in a table of two objects, so 0 and 1 are the valid indices and 2 is the
    // first one past the end.
    const SCase cases[] = {
        {"ref past the table", EKitFieldKind::Ref, {2}},
        {"ref below -1", EKitFieldKind::Ref, {-2}},
        {"refs with none", EKitFieldKind::Refs, {0, -1}},
        {"refs past the table", EKitFieldKind::Refs, {1, 2}},
    };
    for (const SCase& c : cases)
    {
        SKitAsset asset;
        asset.objects.resize(2);
        SKitField field = Field("r", c.kind);
        if (c.kind == EKitFieldKind::Ref)
            field.intValue = c.refs[0];
        else
            field.ints = c.refs;
        asset.objects[1].fields.push_back(field);
        std::vector<uint8_t> bytes;
        std::string text, reason;
        EXPECT_FALSE(WriteKitAssetBinary(asset, bytes, reason)) << c.what;
        EXPECT_NE(reason.find("refers outside"), std::string::npos) << c.what << ": " << reason;
        EXPECT_TRUE(bytes.empty());
        EXPECT_FALSE(WriteKitAssetXml(asset, text, reason)) << c.what;
    }
}

TEST(KitAssetFile, DamagedFilesFailWithAReason)
{
    const std::vector<uint8_t> binary = Binary(EveryKind());
    const std::string xml = Xml(EveryKind());
    // Sizes from 0 to one byte short of the whole are tried, so a cut at any point, the empty file
    // included, must be refused and leave no objects behind.
    for (size_t size = 0; size < binary.size(); ++size)
    {
        SKitAsset asset;
        std::string reason;
        EXPECT_FALSE(ReadKitAsset(binary.data(), size, asset, reason)) << "binary prefix " << size;
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(asset.objects.empty());
    }
    for (size_t size = 0; size < xml.size(); ++size)
    {
        SKitAsset asset;
        std::string reason;
        // A prefix that ends after the closing tag but before the final
        // newline is the whole document.
        if (xml.compare(size, std::string::npos, "\n") == 0)
            continue;
        EXPECT_FALSE(ReadKitAsset(reinterpret_cast<const uint8_t*>(xml.data()), size, asset, reason))
            << "XML prefix " << size;
        EXPECT_FALSE(reason.empty());
    }

    // Flipped bytes either fail with a reason or give an asset that the
    // writer accepts and that reads back the same.
    std::mt19937 random(28);
    // The fixed seed gives the same flips on each run, so a failure can be repeated. Each round
    // changes one bit of one byte in a fresh copy.
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> damaged = binary;
        damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
        SKitAsset asset;
        std::string reason;
        if (!ReadKitAsset(damaged.data(), damaged.size(), asset, reason))
        {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        // Compared as bytes: a flip can make a NaN, which is not equal to
        // itself as a value.
        const std::vector<uint8_t> again = Binary(asset);
        // The accepted asset is written once and that output is compared with its own second pass;
        // the damaged bytes are not the reference, as the writer need not reproduce them.
        EXPECT_EQ(Binary(Read(again.data(), again.size())), again);
    }
}

TEST(KitAssetFile, ReasonsNameTheFault)
{
    struct SCase
    {
        // A std::string, not a plain pointer, because the binary case contains zero bytes: it is
        // built with an explicit length of 8, where a zero-terminated read would stop after 5.
        std::string text;
        const char* reason;
    };
    // The ref case has a single object, so index 1 already points past the table. The "1x" case
    // starts with a good number and is refused for what follows it.
    const SCase cases[] = {
        {"<hkt version=\"2\" />", "version"},
        {"<kit version=\"1\" />", "not <hkt>"},
        {"<hkt version=\"1\"><object type=\"hkpNothing\" /></hkt>", "unknown type"},
        {"<hkt version=\"1\"><object type=\"hkaSkeleton\"><int name=\"a\" value=\"1x\" /></object></hkt>",
         "unreadable"},
        {"<hkt version=\"1\"><object type=\"hkaSkeleton\"><ref name=\"a\" value=\"1\" /></object></hkt>",
         "refers outside"},
        {"<hkt version=\"1\"><object type=\"hkaSkeleton\"><word name=\"a\" /></object></hkt>", "unknown field"},
        {"<hkt version=\"1\"><object type=\"#99\" payload=\"abc\" /></hkt>", "payload"},
        {std::string("HKT\x1a\x02\x00\x00\x00", 8), "version 2"},
        {"not xml at all", "neither"},
    };
    for (const SCase& c : cases)
    {
        SKitAsset asset;
        std::string reason;
        EXPECT_FALSE(ReadKitAsset(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), asset, reason))
            << c.text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << ": " << reason;
    }
}
