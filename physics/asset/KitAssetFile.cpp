/*
 * Converts between asset objects in memory and the binary file form, and picks the reader for a
 * given file. The binary form has a magic and version, then a table of strings, a table of object
 * records and one payload area that the records point into. Names and texts are stored as indices
 * into the string table, so the reader loads it first, while the writer buffers the payloads until
 * all texts are known. ReadField and WriteFields mirror each other kind by kind and must change
 * together. Objects of unknown type are carried as raw bytes.
 */
#include "physics/asset/KitAssetFile.h"

#include "physics/asset/KitAssetReadFailure.h"
#include "resources/ByteSpanReader.h"
#include "resources/ByteVectorWriter.h"

#include <cstring>
#include <limits>
#include <unordered_map>

namespace
{
// A type's number is its position here, so the order must match EKitAssetType; the assertion below
// compares only the count.
constexpr const char* kTypeNames[] = {
    "hkpPhysicsData",   "hkpPhysicsSystem",      "hkpRigidBody",       "hkpShape",
    "hkpConstraint",    "hkaAnimationContainer", "hkaSkeleton",        "hkaAnimation",
    "hkaAnimationBinding", "hkaBoneAttachment",  "hkaMeshBinding",     "hkaRagdollInstance",
    "hkaSkeletonMapper", "hkxScene",
};
static_assert(std::size(kTypeNames) == size_t(EKitAssetType::Count), "one name per object type");

constexpr uint8_t kMagic[4] = {'H', 'K', 'T', 0x1A};

// Object record: type, name, offset, size.
constexpr uint64_t kObjectRecordSize = 16;
// Field header: name, kind.
constexpr uint64_t kFieldHeaderSize = 5;

// out is set even when the index is refused as too large, so callers must go by the result; a
// limit of 0 refuses every index.
bool ReadIndex(CByteSpanReader& reader, uint32_t limit, uint32_t& out)
{
    return reader.ReadValue(out) && out < limit;
}

// Reads a count and then the elements as raw bytes, so T must be trivially copyable. The count is
// tested against the bytes left before the resize: a damaged count of 0xFFFFFFFF for floats would
// otherwise ask for about 16 GB.
template <typename T>
bool ReadArray(CByteSpanReader& reader, std::vector<T>& out)
{
    uint32_t count = 0;
    if (!reader.ReadValue(count) || !reader.CanHold(count, sizeof(T)))
        return false;
    out.resize(count);
    return reader.Read(out.data(), size_t(count) * sizeof(T));
}

bool ReadField(CByteSpanReader& reader, const std::vector<std::string>& strings, uint32_t objectCount,
               SKitField& field, std::string& reason)
{
    uint32_t nameIndex = 0;
    uint8_t kind = 0;
    if (!ReadIndex(reader, uint32_t(strings.size()), nameIndex) || !reader.ReadValue(kind))
        return FailKitRead(reason, "field header damaged");
    if (kind >= uint8_t(EKitFieldKind::Count))
        return FailKitRead(reason, "field \"" + strings[nameIndex] + "\" of unknown kind " + std::to_string(kind));
    // Set before the value is read, because the message for a damaged value quotes the name.
    field.name = strings[nameIndex];
    field.kind = EKitFieldKind(kind);
    bool ok = true;
    switch (field.kind)
    {
    case EKitFieldKind::Int:
        ok = reader.ReadValue(field.intValue);
        break;
    case EKitFieldKind::Float:
        ok = reader.ReadValue(field.floatValue);
        break;
    case EKitFieldKind::Ints:
        ok = ReadArray(reader, field.ints);
        break;
    case EKitFieldKind::Floats:
        ok = ReadArray(reader, field.floats);
        break;
    case EKitFieldKind::Text: {
        uint32_t index = 0;
        ok = ReadIndex(reader, uint32_t(strings.size()), index);
        if (ok)
            field.text = strings[index];
        break;
    }
    case EKitFieldKind::Ref:
        // The count is widened to 64 bits because a signed value compared with a uint32_t is
        // converted to unsigned: -1, meaning no object, would become 4294967295 and be refused.
        ok = reader.ReadValue(field.intValue) && field.intValue >= -1 && field.intValue < int64_t(objectCount);
        break;
    case EKitFieldKind::Refs:
        // Unlike a single Ref, a list may not hold -1. ok can only go from true to false in the
        // loop, so a failed read stays failed.
        ok = ReadArray(reader, field.ints);
        for (int32_t ref : field.ints)
            ok = ok && ref >= 0 && uint32_t(ref) < objectCount;
        break;
    case EKitFieldKind::Bytes:
        ok = ReadArray(reader, field.bytes);
        break;
    case EKitFieldKind::Texts: {
        std::vector<uint32_t> indices;
        ok = ReadArray(reader, indices);
        for (uint32_t index : indices)
        {
            ok = ok && index < strings.size();
            if (ok)
                field.texts.push_back(strings[index]);
        }
        break;
    }
    case EKitFieldKind::Count:
        ok = false;
        break;
    }
    if (!ok)
        return FailKitRead(reason, "field \"" + field.name + "\" damaged or refers outside the object table");
    return true;
}

// The string table the binary writer builds: each text once, in first use.
class CStringTable
{
public:
    // Gives the index of text, adding it when new: "a", "b", "a" return 0, 1, 0. The size passed
    // to try_emplace is the next free index and goes unused when the text is already there.
    uint32_t Add(const std::string& text)
    {
        auto [it, added] = m_indices.try_emplace(text, uint32_t(m_strings.size()));
        if (added)
            m_strings.push_back(&it->first);
        return it->second;
    }
    const std::vector<const std::string*>& Strings() const { return m_strings; }

private:
    std::unordered_map<std::string, uint32_t> m_indices;
    // These point at the keys of m_indices, which an unordered_map does not move when it rehashes,
    // so they hold as long as the entries and the table live.
    std::vector<const std::string*> m_strings;
};

template <typename T>
void WriteArray(CByteVectorWriter& writer, const std::vector<T>& values)
{
    writer.WriteValue(uint32_t(values.size()));
    writer.Write(values.data(), values.size() * sizeof(T));
}

void WriteFields(const SKitObject& object, CStringTable& strings, CByteVectorWriter& writer)
{
    writer.WriteValue(uint32_t(object.fields.size()));
    for (const SKitField& field : object.fields)
    {
        writer.WriteValue(strings.Add(field.name));
        writer.WriteValue(uint8_t(field.kind));
        switch (field.kind)
        {
        case EKitFieldKind::Int:
        case EKitFieldKind::Ref:
            writer.WriteValue(field.intValue);
            break;
        case EKitFieldKind::Float:
            writer.WriteValue(field.floatValue);
            break;
        case EKitFieldKind::Ints:
        case EKitFieldKind::Refs:
            WriteArray(writer, field.ints);
            break;
        case EKitFieldKind::Floats:
            WriteArray(writer, field.floats);
            break;
        case EKitFieldKind::Text:
            writer.WriteValue(strings.Add(field.text));
            break;
        case EKitFieldKind::Bytes:
            WriteArray(writer, field.bytes);
            break;
        case EKitFieldKind::Texts:
            // Same bytes as an array of uint32_t indices, which is how ReadField takes them.
            writer.WriteValue(uint32_t(field.texts.size()));
            for (const std::string& text : field.texts)
                writer.WriteValue(strings.Add(text));
            break;
        // Nothing is written after the kind; ValidateKitAsset refuses this kind before
        // WriteKitAssetBinary gets here.
        case EKitFieldKind::Count:
            break;
        }
    }
}

} // namespace

const char* GetKitAssetTypeName(uint32_t type)
{
    return type < std::size(kTypeNames) ? kTypeNames[type] : nullptr;
}

bool FindKitAssetType(const std::string& name, uint32_t& type)
{
    for (uint32_t i = 0; i < std::size(kTypeNames); ++i)
    {
        if (name == kTypeNames[i])
        {
            type = i;
            return true;
        }
    }
    return false;
}

const SKitField* SKitObject::FindField(std::string_view fieldName) const
{
    // Most fields of an object differ from the name sought in length or
    // first character; only the rest go to a full compare.
    if (fieldName.empty())
    {
        // Kept apart because the main path reads fieldName[0] and computes size - 1, which would
        // wrap for an empty name.
        for (const SKitField& field : fields)
            if (field.name.empty())
                return &field;
        return nullptr;
    }
    const size_t size = fieldName.size();
    const char first = fieldName[0];
    // Equal sizes mean that field.name is not empty either, so name[0] and the + 1 are valid.
    // "mass" and "type" both have four characters and part at the first; a one-character name
    // compares zero further bytes and matches.
    for (const SKitField& field : fields)
        if (field.name.size() == size && field.name[0] == first &&
            std::memcmp(field.name.data() + 1, fieldName.data() + 1, size - 1) == 0)
            return &field;
    return nullptr;
}

int32_t SKitAsset::FindFirst(EKitAssetType type) const
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].type == uint32_t(type))
            return int32_t(i);
    return -1;
}

// Input without the magic, even if empty or too short to hold it, goes to the XML reader, so the
// reason then comes from there. A failure drops the objects read up to that point.
bool ReadKitAsset(const uint8_t* data, size_t size, SKitAsset& asset, std::string& reason)
{
    asset = SKitAsset();
    bool ok = size >= sizeof(kMagic) && std::memcmp(data, kMagic, sizeof(kMagic)) == 0
                  ? ReadKitAssetBinary(data, size, asset, reason)
                  : ReadKitAssetXml(data, size, asset, reason);
    if (!ok)
        asset = SKitAsset();
    return ok;
}

// Fills asset as it goes, so a failure can leave part of the objects in it; ReadKitAsset clears
// them, a direct caller must do so itself.
bool ReadKitAssetBinary(const uint8_t* data, size_t size, SKitAsset& asset, std::string& reason)
{
    CByteSpanReader reader(data, size);
    uint8_t magic[4] = {};
    uint32_t version = 0;
    if (!reader.Read(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(magic)) != 0)
        return FailKitRead(reason, "not a kit asset file");
    if (!reader.ReadValue(version))
        return FailKitRead(reason, "truncated header");
    if (version != kKitAssetVersion)
        return FailKitRead(reason, "version " + std::to_string(version) + " (this build reads " +
                                       std::to_string(kKitAssetVersion) + ")");

    uint32_t stringCount = 0;
    // Each string takes at least its length word.
    if (!reader.ReadValue(stringCount) || !reader.CanHold(stringCount, sizeof(uint32_t)))
        return FailKitRead(reason, "string table damaged");
    std::vector<std::string> strings(stringCount);
    for (std::string& text : strings)
    {
        uint32_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!reader.ReadValue(length) || !(bytes = reader.Take(length)))
            return FailKitRead(reason, "string table damaged");
        text.assign(reinterpret_cast<const char*>(bytes), length);
    }

    uint32_t objectCount = 0;
    // Object indices are int32_t with -1 for none, which is why the count may not pass 2147483647.
    if (!reader.ReadValue(objectCount) || !reader.CanHold(objectCount, kObjectRecordSize) ||
        objectCount > uint32_t(std::numeric_limits<int32_t>::max()))
        return FailKitRead(reason, "object table damaged");
    struct SRecord
    {
        uint32_t type, name, offset, size;
    };
    std::vector<SRecord> records(objectCount);
    for (SRecord& record : records)
    {
        if (!reader.ReadValue(record.type) || !ReadIndex(reader, stringCount, record.name) ||
            !reader.ReadValue(record.offset) || !reader.ReadValue(record.size))
            return FailKitRead(reason, "object table damaged");
    }

    uint32_t payloadSize = 0;
    const uint8_t* payloads = nullptr;
    if (!reader.ReadValue(payloadSize) || !(payloads = reader.Take(payloadSize)))
        return FailKitRead(reason, "payload area truncated");
    if (!reader.AtEnd())
        return FailKitRead(reason, std::to_string(reader.Remaining()) + " bytes after the payload area");

    asset.objects.resize(objectCount);
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        const SRecord& record = records[i];
        SKitObject& object = asset.objects[i];
        // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and pass.
        if (uint64_t(record.offset) + record.size > payloadSize)
            return FailKitRead(reason, "object " + std::to_string(i) + " lies outside the payload area");
        object.type = record.type;
        object.name = strings[record.name];
        const uint8_t* payload = payloads + record.offset;
        // Raw bytes are kept for the writer to put back, as the layout of such an object is not
        // known.
        if (!object.IsKnownType())
        {
            object.payload.assign(payload, payload + record.size);
            continue;
        }
        // Limited to this object's bytes, so a damaged field cannot run on into the next object;
        // bytes left over at the end are refused as well.
        CByteSpanReader fields(payload, record.size);
        uint32_t fieldCount = 0;
        if (!fields.ReadValue(fieldCount) || !fields.CanHold(fieldCount, kFieldHeaderSize))
            return FailKitRead(reason,
                               "object " + std::to_string(i) + " (\"" + object.name + "\"): field list damaged");
        object.fields.resize(fieldCount);
        for (SKitField& field : object.fields)
        {
            std::string fieldReason;
            if (!ReadField(fields, strings, objectCount, field, fieldReason))
                return FailKitRead(reason,
                                   "object " + std::to_string(i) + " (\"" + object.name + "\"): " + fieldReason);
        }
        if (!fields.AtEnd())
            return FailKitRead(reason,
                               "object " + std::to_string(i) + " (\"" + object.name + "\"): bytes after its fields");
    }
    return true;
}

bool ValidateKitAsset(const SKitAsset& asset, std::string& reason)
{
    const size_t count = asset.objects.size();
    if (count > size_t(std::numeric_limits<int32_t>::max()))
        return FailKitRead(reason, "too many objects");
    for (size_t i = 0; i < count; ++i)
    {
        const SKitObject& object = asset.objects[i];
        const std::string where = "object " + std::to_string(i) + " (\"" + object.name + "\")";
        // The writer stores either fields or payload according to the type, so whichever an object
        // should not have would be lost without notice.
        if (!object.IsKnownType() && !object.fields.empty())
            return FailKitRead(reason, where + ": an object of unknown type carries fields");
        if (object.IsKnownType() && !object.payload.empty())
            return FailKitRead(reason, where + ": an object of known type carries a raw payload");
        for (const SKitField& field : object.fields)
        {
            // References follow the rules ReadField applies, so a file that the writer makes is
            // not turned down there for them.
            bool ok = field.kind < EKitFieldKind::Count;
            if (field.kind == EKitFieldKind::Ref)
                ok = field.intValue >= -1 && int64_t(field.intValue) < int64_t(count);
            if (field.kind == EKitFieldKind::Refs)
                for (int32_t ref : field.ints)
                    ok = ok && ref >= 0 && size_t(ref) < count;
            if (!ok)
                return FailKitRead(reason, where + ": field \"" + field.name + "\" refers outside the object table");
        }
    }
    return true;
}

bool WriteKitAssetBinary(const SKitAsset& asset, std::vector<uint8_t>& out, std::string& reason)
{
    out.clear();
    if (!ValidateKitAsset(asset, reason))
        return false;
    // Strings are gathered while the objects are written, yet stand before them in the file, so
    // table and payloads wait in buffers of their own.
    CStringTable strings;
    CByteVectorWriter payloads;
    CByteVectorWriter table;
    for (const SKitObject& object : asset.objects)
    {
        const size_t offset = payloads.Bytes().size();
        table.WriteValue(object.type);
        table.WriteValue(strings.Add(object.name));
        if (object.IsKnownType())
            WriteFields(object, strings, payloads);
        else
            payloads.Write(object.payload.data(), object.payload.size());
        const size_t end = payloads.Bytes().size();
        // Checked after each object, so both casts below keep their values: offset is 0 or the end
        // of the previous object, which has passed this test.
        if (end > std::numeric_limits<uint32_t>::max())
            return FailKitRead(reason, "more than 4 GB of payloads");
        table.WriteValue(uint32_t(offset));
        table.WriteValue(uint32_t(end - offset));
    }

    CByteVectorWriter file;
    file.Write(kMagic, sizeof(kMagic));
    file.WriteValue(kKitAssetVersion);
    file.WriteValue(uint32_t(strings.Strings().size()));
    // Written in index order, which is what gives the indices in the buffers their meaning.
    for (const std::string* text : strings.Strings())
    {
        file.WriteValue(uint32_t(text->size()));
        file.Write(text->data(), text->size());
    }
    file.WriteValue(uint32_t(asset.objects.size()));
    file.Write(table.Bytes().data(), table.Bytes().size());
    file.WriteValue(uint32_t(payloads.Bytes().size()));
    file.Write(payloads.Bytes().data(), payloads.Bytes().size());
    // Set only on success; after an early return out is still empty from the clear at the top.
    out = file.Take();
    return true;
}
