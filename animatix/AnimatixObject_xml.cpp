// The ".aix" form of a tree: the "object" element's attributes (the table in
// AnimatixAttributes.inc), its "curve" tracks and its child objects.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "animatix/AnimatixAttributes.inc"
#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixObject.h"
#include "console/definitions/AnimationVars.h"
#include "core/MessageSink.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"

namespace
{
// The text forms of attribute values.
struct Str {};
struct Title {};
struct Float {};
struct Int {};
struct FlagNZ {};     // true for every text but "0"
struct FlagNZInt {};  // the same, stored as 0 or 1
struct Flag1 {};      // true only for "1"
struct Pair {};
struct Colour {};
struct Text {};
struct Atlas {};      // a string, ignored while a_atlas_enabled is 0
struct Order {};      // written, never read

// The first argument only picks the overload: the attribute macros pass form{} from the table, so
// two bool members can still follow different text rules. "true" reads as true under FlagNZ and as
// false under Flag1.
void Read(Str, String& member, const String& text) { member = text; }
void Read(Title, String& member, const String& text) { member = AnimatixFileTitle(text); }
// No end pointer is checked, so text without a leading number gives 0 and trailing text is
// dropped: "1.5x" reads as 1.5.
void Read(Float, float& member, const String& text) { member = float(std::strtod(text.GetText(), nullptr)); }
void Read(Int, int32_t& member, const String& text) { member = int32_t(std::strtol(text.GetText(), nullptr, 10)); }
void Read(FlagNZ, bool& member, const String& text) { member = std::strcmp(text.GetText(), "0") != 0; }
void Read(FlagNZInt, int32_t& member, const String& text) { member = std::strcmp(text.GetText(), "0") != 0 ? 1 : 0; }
void Read(Flag1, bool& member, const String& text) { member = std::strcmp(text.GetText(), "1") == 0; }
// The empty body leaves the member as it was; the read macro still copies that value to the
// mirror.
void Read(Order, int32_t&, const String&) {}

// Fills what the scan matches; the rest keeps its value.
void Read(Pair, Vec2& member, const String& text)
{
    float x = 0.0f;
    float y = 0.0f;
    // "(3,4)" matches two numbers and "(3" only x. "3,4" fails at the bracket and matches none,
    // and an empty text returns a negative count, so both tests below leave the member alone.
    const int matched = std::sscanf(text.GetText(), "(%g,%g)", &x, &y);
    if (matched >= 1)
        member.x = x;
    if (matched >= 2)
        member.y = y;
}

// Hexadecimal after optional blanks and "#"; 0 without a digit.
void Read(Colour, uint32_t& member, const String& text)
{
    const char* at = text.GetText();
    // The cast matters where char is signed: bytes above 127 would be negative, pass the "< 33"
    // test and be skipped as blanks.
    while (*at != 0 && uint8_t(*at) < 33)
        ++at;
    if (*at == '#')
        ++at;
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 16);
    // strtoul leaves end at the start when it finds no digit, which tells "no number" from a real
    // 0.
    member = end != at ? uint32_t(value) : 0u;
}

// Latin-1 widening: every byte comes back unchanged when written.
void Read(Text, UniString& member, const String& text)
{
    // Trim only decides whether the text is blank; a text with content is stored with its outer
    // blanks.
    member = text.Trim().IsEmpty() ? UniString() : UniString(text);
}

void Read(Atlas, String& member, const String& text)
{
    // While the setting is 0 the member is emptied, not left at its earlier value.
    member = a_atlas_enabled.GetInt() != 0 ? text : String();
}

const String& One()
{
    static const String one("1");
    return one;
}

const String& Zero()
{
    static const String zero("0");
    return zero;
}

String Write(Str, const String& member) { return member; }
String Write(Atlas, const String& member) { return member; }
String Write(Title, const String& member) { return AnimatixFileTitle(member); }
// "%g" keeps six significant digits, so a value can change slightly over a save and a load:
// 0.12345678 is written as 0.123457.
String Write(Float, float member) { return String::Format("%g", double(member)); }
String Write(Int, int32_t member) { return String::Format("%d", member); }
String Write(Order, int32_t member) { return String::Format("%d", member); }
String Write(FlagNZ, bool member) { return member ? One() : Zero(); }
String Write(Flag1, bool member) { return member ? One() : Zero(); }
String Write(FlagNZInt, int32_t member) { return member != 0 ? One() : Zero(); }
String Write(Pair, const Vec2& member) { return String::Format("(%g,%g)", double(member.x), double(member.y)); }
// The width pads with blanks, not zeros: 0x00FF00FF becomes "  FF00FF". Read(Colour) skips those
// blanks, so the value comes back the same.
String Write(Colour, uint32_t member) { return String::Format("%8X", member); }
String Write(Text, const UniString& member) { return String(member); }

// A null missing text marks a row as kept. The cast gives it the type of a literal text, so the
// same String(missing) and IsKept(missing) compile for both sorts of row.
#define KEPT static_cast<const char*>(nullptr)

constexpr bool IsKept(const char* missing) { return missing == nullptr; }

// One row of the attribute table, in table order. The read and write macros walk the same table
// with a running index, so a row's position is what ties a member to its name.
struct SAttribute
{
    String name;
    // Read when the attribute is absent, unless kept.
    String missing;
    bool kept;
};

// Expands to 0 +1 +1 and so on, one for each row; a row added to or removed from the table must be
// matched in the assertion below.
constexpr uint32_t kAttributeCount = 0
#define ANIMATIX_COUNT_ATTRIBUTE(attribute, member, mirror, form, missing, readIf, writeIf) +1
    ANIMATIX_ATTRIBUTES(ANIMATIX_COUNT_ATTRIBUTE);
#undef ANIMATIX_COUNT_ATTRIBUTE
static_assert(kAttributeCount == 92, "every attribute of an object element is listed");

const SAttribute* Attributes()
{
    static const SAttribute attributes[] = {
#define ANIMATIX_ATTRIBUTE_ROW(attribute, member, mirror, form, missing, readIf, writeIf) \
    {String(attribute), String(missing), IsKept(missing)},
        ANIMATIX_ATTRIBUTES(ANIMATIX_ATTRIBUTE_ROW)
#undef ANIMATIX_ATTRIBUTE_ROW
    };
    return attributes;
}

// The value of the attribute, or its missing text; false when it is absent
// and kept.
bool AttributeText(const CFileDataSimpleXMLNode& node, const SAttribute& attribute, String& text)
{
    // A kept attribute that is absent returns false with text untouched, so the caller skips both
    // the member and its mirror. In the other case the missing text goes through the same Read as
    // a written value.
    if (attribute.kept)
    {
        if (!node.HasAttribute(attribute.name))
            return false;
        text = node.GetAttribute(attribute.name);
        return true;
    }
    text = node.GetAttribute(attribute.name, attribute.missing);
    return true;
}

struct SElementWords
{
    String object{"object"};
    String curve{"curve"};
    String id{"id"};
};

const SElementWords& Words()
{
    static const SElementWords words;
    return words;
}

// A track whose only key is its neutral value is not kept.
bool IsNeutral(uint32_t track, const CCurve2D& curve)
{
    // The three track numbers are looked up by name once, on the first call, and reused after
    // that.
    static const int32_t position = CAnimatixObject::FindTrack(String("position"));
    static const int32_t leftTop = CAnimatixObject::FindTrack(String("uv_left_top"));
    static const int32_t rightBottom = CAnimatixObject::FindTrack(String("uv_right_bottom"));
    // Two or more keys always count as content, even when they all hold the neutral value. A
    // single key is compared exactly, and on tracks other than these three it is always kept.
    if (curve.GetNodes().Count() != 1)
        return false;
    const Vec2& key = curve.GetNodes()[0].position;
    if (int32_t(track) == position)
        return key == Vec2(0.5f, 0.5f);
    if (int32_t(track) == leftTop)
        return key == Vec2(0.0f, 0.0f);
    if (int32_t(track) == rightBottom)
        return key == Vec2(1.0f, 1.0f);
    return false;
}

// Always returns false, so a caller can store the reason and fail in one statement; a null why
// drops the reason.
bool Refuse(std::string* why, std::string text)
{
    if (why != nullptr)
        *why = std::move(text);
    return false;
}

// Lets WriteIndented write into memory. Write appends, so text put in beforehand stays in front,
// and it always reports the full count.
class CStringByteWriter : public IByteWriter
{
public:
    bool IsOpen() const override { return true; }
    uint32_t Write(const void* buffer, uint32_t count) override
    {
        text.append(static_cast<const char*>(buffer), count);
        return count;
    }
    std::string text;
};
} // namespace

// A false result does not mean an unchanged object: the name, the released children and whatever
// was read before the failure stay as they are.
bool CAnimatixObject::ReadXml(const CFileDataSimpleXMLNode::Handle& node, const String& name, std::string* why)
{
    return ReadXmlAt(node, name, why, 0);
}

bool CAnimatixObject::ReadXmlAt(const CFileDataSimpleXMLNode::Handle& node, const String& name, std::string* why,
                                uint32_t depth)
{
    fileName = name;
    // New children are appended by AddChild further down, so the old ones have to go first. This
    // happens even when the node turns out to be null.
    ReleaseChildren();
    stereoDistance = 0.0f;
    if (!node)
        return Refuse(why, "no element");
    CAnimatixObject& o = *this;
    const SAttribute* attributes = Attributes();
    uint32_t index = 0;
    String text;
// The index advances outside the condition, so a row whose readIf is false or whose attribute is
// kept does not shift the names of the rows after it. Rows are stored in table order, so a readIf
// is evaluated after the earlier rows have been read.
#define ANIMATIX_READ_ATTRIBUTE(attribute, member, mirror, form, missing, readIf, writeIf) \
    if ((readIf) && AttributeText(*node, attributes[index], text))                        \
    {                                                                                     \
        Read(form{}, o.member, text);                                                     \
        o.mirror = o.member;                                                              \
    }                                                                                     \
    ++index;
    ANIMATIX_ATTRIBUTES(ANIMATIX_READ_ATTRIBUTE)
#undef ANIMATIX_READ_ATTRIBUTE

    const SElementWords& words = Words();
    for (const CFileDataSimpleXMLNode::Handle& element : node->GetChildren())
    {
        if (element->GetName() == words.curve)
        {
            const String trackName = element->GetAttribute(words.id);
            const int32_t track = FindTrack(trackName);
            if (track < 0)
                return Refuse(why, std::string("a curve names no track (\"") + trackName.GetText() + "\")");
            Track& slot = TrackAt(uint32_t(track));
            CCurve2D& curve = *EnsureCurve2D(*this, slot);
            // The slot is filled before the parse, so a failed read has to empty it again or a
            // partly read curve would remain on the track.
            if (!CCurveXML::ReadXML(curve, element))
            {
                slot = nullptr;
                return Refuse(why, std::string("the curve \"") + trackName.GetText() + "\" cannot be read");
            }
            // An empty slot stands for "no content". WriteXml applies the same test, so a neutral
            // curve is neither kept after loading nor written.
            if (curve.IsEmpty() || IsNeutral(uint32_t(track), curve))
                slot = nullptr;
        }
        else if (element->GetName() == words.object)
        {
            // The tree's operations recurse once a level: a deeper file
            // would only exhaust a thread's stack.
            if (depth + 1 >= kMaxDepth)
                return Refuse(why, "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
            Handle child(new CAnimatixObject());
            // Children get an empty file name, as only the root carries the name passed in. On
            // failure the child has already filled why, so it is passed up unchanged.
            if (!child->ReadXmlAt(element, String(), why, depth + 1))
            {
                child->Clear();
                return false;
            }
            // Attached only after its whole subtree has been read, and in file order.
            AddChild(child);
        }
        else
            return Refuse(why, std::string("unexpected element \"") + element->GetName().GetText() + "\"");
    }
    return true;
}

CFileDataSimpleXMLNode::Handle CAnimatixObject::WriteXml() const
{
    CFileDataSimpleXMLNode::Handle element(new CFileDataSimpleXMLNode(Words().object));
    const CAnimatixObject& o = *this;
    const SAttribute* attributes = Attributes();
    uint32_t index = 0;
#define ANIMATIX_WRITE_ATTRIBUTE(attribute, member, mirror, form, missing, readIf, writeIf) \
    if (writeIf)                                                                           \
        element->SetAttribute(attributes[index].name, Write(form{}, o.member));            \
    ++index;
    ANIMATIX_ATTRIBUTES(ANIMATIX_WRITE_ATTRIBUTE)
#undef ANIMATIX_WRITE_ATTRIBUTE

    static const int32_t scaleY = FindTrack(String("scale_y"));
    // Tracks are written in track number order, whatever order they were read in. The scale_y
    // curve is left out while scale_two_dimensions is off, even if the object holds one.
    for (uint32_t track = 0; track < kTrackCount; ++track)
    {
        const Track& curve = TrackAt(track);
        if (!curve || curve->IsEmpty() || IsNeutral(track, *curve) ||
            (int32_t(track) == scaleY && !scale_two_dimensions))
            continue;
        element->AddChild(CCurveXML::WriteXML(*curve, TrackName(track)));
    }
    // childOrder sets the order of the elements, and reading adds them in that order again. An
    // entry for which GetChild finds nothing is skipped.
    for (int32_t childUid : childOrder)
        if (const CAnimatixObject* child = GetChild(childUid))
            element->AddChild(child->WriteXml());
    return element;
}

std::string CAnimatixObject::WriteText() const
{
    CStringByteWriter writer;
    // Texts keep their bytes (Latin-1); the declaration says so to other
    // XML readers, and the simple-XML reader skips it.
    writer.text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    WriteXml()->WriteIndented(writer, String());
    return writer.text;
}

bool CAnimatixObject::SaveToFile(const String& path) const
{
    // The current manager's file service comes first; the global file system is used when there is
    // no manager or it has none.
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    CFileSystem* files = manager != nullptr ? manager->GetServices().files : nullptr;
    if (files == nullptr)
        files = GetFileSystem();
    if (files == nullptr)
        return false;
    // The text is complete before any file is touched.
    const std::string text = WriteText();
    if (files->FileExists(path))
    {
        // The platform's move keeps an existing target: the older backup
        // goes first. Without a backup the old file is not overwritten.
        const String backup = path + ".backup";
        files->DeleteFile(backup);
        // A move is tried first and a copy is the fallback. After a move nothing stands at path
        // until the save below succeeds, and the old content is found only under the backup name;
        // after a copy it is in both places.
        if (!files->MoveFile(path, backup) && !files->CopyFile(path, backup, true))
        {
            ReportMessage("Animatix file \"%s\" is not saved: its backup \"%s\" cannot be made",
                          ShownFilePath(path.GetText()).c_str(), ShownFilePath(backup.GetText()).c_str());
            return false;
        }
    }
    return files->SaveBufferAtomically(path, text.data(), uint32_t(text.size()));
}
