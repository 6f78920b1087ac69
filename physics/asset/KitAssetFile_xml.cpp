// The XML form of the kit asset file:
//
//   <hkt version="1">
//     <object type="hkpRigidBody" name="crate">
//       <int name="motionType" value="2" />
//       <float name="mass" value="10" />
//       <floats name="position">0 1.5 0</floats>
//       <ints name="parents">-1 0 1</ints>
//       <text name="bone" value="spine" />
//       <ref name="shape" value="0" />
//       <refs name="rigidBodies">1 2</refs>
//       <bytes name="blob">00ff10</bytes>
//       <texts name="boneNames"><t value="root" /><t value="arm" /></texts>
//     </object>
//     <object type="#77" name="later" payload="0a0b" />
//   </hkt>
//
// Objects are numbered in document order; references use those numbers. A
// type this build does not know is written as '#' and its id, with its payload
// in hex. Floats are written with nine significant digits, so they read back
// to the same value.

#include "physics/asset/KitAssetFile.h"

#include "core/IByteWriter.h"
#include "filesystem/FileDataSimpleXMLNode.h"
#include "filesystem/SimpleXMLParser.h"
#include "physics/asset/KitAssetReadFailure.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// A name's position is its EKitFieldKind value: ReadFieldElement casts the matching index to the
// enum and MakeFieldElement indexes with the kind, so "ref" at index 5 stands for Ref. The
// static_assert below catches a wrong number of names but not a wrong order, so a new kind needs
// its name at the same place here as in the enum.
constexpr const char* kKindNames[] = {"int", "float", "ints", "floats", "text", "ref", "refs", "bytes", "texts"};
static_assert(std::size(kKindNames) == size_t(EKitFieldKind::Count), "one element name per field kind");

using Node = CFileDataSimpleXMLNode;

// Copies by length rather than up to a terminator, so a zero byte inside the text does not cut it
// short.
std::string ToStd(const String& text)
{
    return std::string(text.GetText(), size_t(text.Length()));
}

String FromStd(const std::string& text)
{
    return String(text.data(), int32_t(text.size()));
}

// Accepts one decimal number within low and high, both inclusive. The 64-bit result lets the same
// function serve int32_t values and uint32_t ids. Empty text fails, and so does "12x", although
// out already holds 12 by then: callers must go by the return value.
bool ParseInt(const char* text, int64_t low, int64_t high, int64_t& out)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would reject a good number.
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || value < low || value > high)
        return false;
    out = value;
    return *end == '\0';
}

bool ParseFloat(const char* text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text, &end);
    // The number must have at least one character and reach the terminator: "" and "1.5x" both
    // fail.
    return end != text && *end == '\0';
}

// For example 0.1f becomes "0.100000001", which strtof turns back into the same 32 bits. The
// longest finite result, such as "-3.40282347e+38", has 15 characters and fits the buffer.
std::string FormatFloat(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.9g", double(value));
    return buffer;
}

// Splits blank-separated words; every word goes through parse.
template <typename Parse>
bool ForEachWord(const std::string& text, Parse&& parse)
{
    // For "-1 0 1" parse sees "-1", "0" and "1" in turn. Empty or blank text gives true without a
    // call to parse, which is how an empty list reads back. The first word that parse refuses ends
    // the walk, and whatever parse stored before it stays.
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // Blanks at the end of the text leave i equal to start; without this test parse would get
        // an empty word and fail the list.
        if (i > start && !parse(text.substr(start, i - start)))
            return false;
    }
    return true;
}

// Blanks may stand anywhere, even between the two digits of a byte: "00 ff10" is compacted to six
// digits and gives the bytes 0, 255 and 16. An odd number of digits fails. A bad digit fails only
// after out was resized, so out is meaningful on success alone.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string compact;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    if (compact.size() % 2)
        return false;
    out.resize(compact.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
    {
        int high = digit(compact[2 * i]), low = digit(compact[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = uint8_t(high * 16 + low);
    }
    return true;
}

// Writes the high four bits first, the order ParseHex expects: 0x1f becomes "1f".
std::string FormatHex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Scalars and Text come from the value attribute, lists and Bytes from the text content, Texts
// from child elements. Ref shares intValue with Int, and Refs shares ints with Ints. The lists are
// appended to, so field must arrive freshly constructed.
bool ReadFieldElement(const Node& element, SKitField& field, std::string& reason)
{
    const std::string kind = ToStd(element.GetName());
    size_t kindIndex = 0;
    while (kindIndex < std::size(kKindNames) && kind != kKindNames[kindIndex])
        ++kindIndex;
    if (kindIndex == std::size(kKindNames))
        return FailKitRead(reason, "unknown field element <" + kind + ">");
    field.kind = EKitFieldKind(kindIndex);
    if (!element.HasAttribute("name"))
        return FailKitRead(reason, "<" + kind + "> without a name");
    field.name = ToStd(element.GetAttribute("name"));
    const std::string value = ToStd(element.GetAttribute("value"));
    const std::string content = ToStd(element.GetTextContent());
    int64_t number = 0;
    bool ok = true;
    switch (field.kind)
    {
    case EKitFieldKind::Int:
    case EKitFieldKind::Ref:
        // -1 is the one negative a Ref may hold, so "-2" already fails here. Whether a larger
        // index names an object is left to ValidateKitAsset, because the object may come later in
        // the document.
        ok = ParseInt(value.c_str(), field.kind == EKitFieldKind::Ref ? -1 : std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max(), number);
        field.intValue = int32_t(number);
        break;
    case EKitFieldKind::Float:
        ok = ParseFloat(value.c_str(), field.floatValue);
        break;
    case EKitFieldKind::Ints:
    case EKitFieldKind::Refs:
        ok = ForEachWord(content, [&](const std::string& word) {
            if (!ParseInt(word.c_str(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                          number))
                return false;
            field.ints.push_back(int32_t(number));
            return true;
        });
        break;
    case EKitFieldKind::Floats:
        ok = ForEachWord(content, [&](const std::string& word) {
            float f = 0.0f;
            if (!ParseFloat(word.c_str(), f))
                return false;
            field.floats.push_back(f);
            return true;
        });
        break;
    case EKitFieldKind::Text:
        // Tests for the attribute itself, so that an empty string is a valid value and a missing
        // one is an error.
        ok = element.HasAttribute("value");
        field.text = value;
        break;
    case EKitFieldKind::Bytes:
        ok = ParseHex(content, field.bytes);
        break;
    case EKitFieldKind::Texts:
        for (const Node::Handle& child : element.GetChildren())
        {
            // Once one child is not a <t> with a value, ok stays false and the whole field is
            // refused, even if later children are good.
            ok = ok && ToStd(child->GetName()) == "t" && child->HasAttribute("value");
            field.texts.push_back(ToStd(child->GetAttribute("value")));
        }
        break;
    case EKitFieldKind::Count:
        ok = false;
        break;
    }
    if (!ok)
        return FailKitRead(reason, "field \"" + field.name + "\": value unreadable");
    return true;
}

// The type decides how the rest is read: a known type has field elements as children, an unknown
// one has a hex payload attribute and no children. object must arrive empty, since fields are
// appended.
bool ReadObjectElement(const Node& element, SKitObject& object, std::string& reason)
{
    if (ToStd(element.GetName()) != "object")
        return FailKitRead(reason, "<" + ToStd(element.GetName()) + "> where an <object> belongs");
    const std::string type = ToStd(element.GetAttribute("type"));
    object.name = ToStd(element.GetAttribute("name"));
    int64_t id = 0;
    if (!type.empty() && type[0] == '#')
    {
        // Skips the '#', so "#77" gives 77. The upper bound is that of the uint32_t the id is
        // stored in.
        if (!ParseInt(type.c_str() + 1, 0, std::numeric_limits<uint32_t>::max(), id))
            return FailKitRead(reason, "object \"" + object.name + "\": type \"" + type + "\" unreadable");
        object.type = uint32_t(id);
    }
    else if (!FindKitAssetType(type, object.type))
        return FailKitRead(reason, "object \"" + object.name + "\": unknown type \"" + type + "\"");

    // Asks about the id and not about the '#': an object written with '#' by a build that lacked
    // the type is read as fields once this build knows the id.
    if (!object.IsKnownType())
    {
        if (element.GetChildren().Count() != 0 || !ParseHex(ToStd(element.GetAttribute("payload")), object.payload))
            return FailKitRead(reason, "object \"" + object.name + "\": payload of an unknown type unreadable");
        return true;
    }
    for (const Node::Handle& child : element.GetChildren())
    {
        // The reference stays valid through the call because nothing else is added to
        // object.fields until the next turn of the loop.
        SKitField& field = object.fields.emplace_back();
        std::string fieldReason;
        if (!ReadFieldElement(*child, field, fieldReason))
            return FailKitRead(reason, "object \"" + object.name + "\": " + fieldReason);
    }
    return true;
}

// The counterpart of ReadFieldElement: each kind goes to the place where that function looks for
// it. field.kind must be below Count because it indexes kKindNames; WriteKitAssetXml validates the
// asset before it gets here.
Node::Handle MakeFieldElement(const SKitField& field)
{
    Node::Handle element(new Node(kKindNames[size_t(field.kind)]));
    element->SetAttribute("name", FromStd(field.name));
    std::string content;
    auto join = [&content](const std::string& word) {
        if (!content.empty())
            content += ' ';
        content += word;
    };
    switch (field.kind)
    {
    case EKitFieldKind::Int:
    case EKitFieldKind::Ref:
        element->SetAttribute("value", String::FromInt(field.intValue));
        break;
    case EKitFieldKind::Float:
        element->SetAttribute("value", FromStd(FormatFloat(field.floatValue)));
        break;
    case EKitFieldKind::Ints:
    case EKitFieldKind::Refs:
        for (int32_t value : field.ints)
            join(std::to_string(value));
        break;
    case EKitFieldKind::Floats:
        for (float value : field.floats)
            join(FormatFloat(value));
        break;
    case EKitFieldKind::Text:
        element->SetAttribute("value", FromStd(field.text));
        break;
    case EKitFieldKind::Bytes:
        content = FormatHex(field.bytes);
        break;
    case EKitFieldKind::Texts:
        for (const std::string& text : field.texts)
        {
            Node::Handle child(new Node("t"));
            child->SetAttribute("value", FromStd(text));
            element->AddChild(child);
        }
        break;
    case EKitFieldKind::Count:
        break;
    }
    // An empty list or byte array gets no text content; ForEachWord and ParseHex both take empty
    // text as an empty result.
    if (!content.empty())
        element->SetTextContent(FromStd(content));
    return element;
}

// Lets the node tree, which writes to an IByteWriter, append to a string. It holds a reference, so
// the string must outlive the writer.
class CStringByteWriter : public IByteWriter
{
public:
    explicit CStringByteWriter(std::string& out) : m_out(out) {}
    bool IsOpen() const override { return true; }
    uint32_t Write(const void* buffer, uint32_t count) override
    {
        m_out.append(static_cast<const char*>(buffer), count);
        return count;
    }

private:
    std::string& m_out;
};

} // namespace

bool ReadKitAssetXml(const uint8_t* data, size_t size, SKitAsset& asset, std::string& reason)
{
    // The parser takes a String, whose length is an int32_t; the check has to come before the cast
    // below.
    if (size > size_t(std::numeric_limits<int32_t>::max()))
        return FailKitRead(reason, "text too large");
    CSimpleXMLParser parser;
    Node::Handle root = parser.Parse(String(reinterpret_cast<const char*>(data), int32_t(size)));
    if (!root)
        return FailKitRead(reason, "neither a kit asset file nor readable XML");
    if (ToStd(root->GetName()) != "hkt")
        return FailKitRead(reason, "XML root <" + ToStd(root->GetName()) + "> is not <hkt>");
    int64_t version = 0;
    if (!ParseInt(root->GetAttribute("version").GetText(), 0, std::numeric_limits<uint32_t>::max(), version) ||
        version != kKitAssetVersion)
        return FailKitRead(reason, "XML version \"" + ToStd(root->GetAttribute("version")) +
                                       "\" (this build reads " + std::to_string(kKitAssetVersion) + ")");
    for (const Node::Handle& child : root->GetChildren())
    {
        // Each level adds its own prefix to the reason, so a bad value is reported with the
        // object's number, its name and the field's name. The number is the one references use, as
        // emplace_back has just made this object the last.
        std::string objectReason;
        if (!ReadObjectElement(*child, asset.objects.emplace_back(), objectReason))
            return FailKitRead(reason, "object " + std::to_string(asset.objects.size() - 1) + ": " + objectReason);
    }
    // References can point forward, so they can be checked only now that the object table is
    // complete.
    return ValidateKitAsset(asset, reason);
}

bool WriteKitAssetXml(const SKitAsset& asset, std::string& out, std::string& reason)
{
    // Cleared before validation so that a refused asset leaves out empty.
    out.clear();
    if (!ValidateKitAsset(asset, reason))
        return false;
    Node::Handle root(new Node("hkt"));
    root->SetAttribute("version", String::FromUInt(kKitAssetVersion));
    for (const SKitObject& object : asset.objects)
    {
        Node::Handle element(new Node("object"));
        const char* typeName = GetKitAssetTypeName(object.type);
        // A null type name selects the '#' form, and the same test below adds the payload, which
        // ReadObjectElement expects to find together.
        element->SetAttribute("type", typeName ? String(typeName) : FromStd("#" + std::to_string(object.type)));
        element->SetAttribute("name", FromStd(object.name));
        if (!typeName)
            element->SetAttribute("payload", FromStd(FormatHex(object.payload)));
        for (const SKitField& field : object.fields)
            element->AddChild(MakeFieldElement(field));
        root->AddChild(element);
    }
    CStringByteWriter writer(out);
    root->WriteIndented(writer, String());
    return true;
}
