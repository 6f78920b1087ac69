#pragma once

// The ".hkt" kit asset file: one root container of typed, named objects that
// refer to each other by their index in the container. Two forms hold the
// same content:
//
// Binary (little-endian), what the game loads:
//   magic "HKT\x1A", u32 version (1)
//   u32 string count, each string as u32 length and bytes (names of objects
//       and fields)
//   u32 object count, each object as {u32 type, u32 name string,
//       u32 payload offset, u32 payload size}
//   u32 payload area size, the payload area
// A payload of a known type is a field list: u32 field count, each field as
// {u32 name string, u8 kind, value}. The payload of a type this build does not
// know is kept whole and never parsed, so later types can be added without
// breaking older readers.
//
// XML, what tools/hktool reads and the snapshot writes: <hkt version="1"> with
// one <object type="NAME" name="..."> per object and one element per field
// (see KitAssetFile_xml.cpp). ReadKitAsset tells the forms apart by the first
// bytes.
//
// Every count, index, string and object reference is checked against the
// bytes left and the object table before use; a damaged file gives a reason
// and no asset.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Object types. Ids are stored in files: append, never renumber.
enum class EKitAssetType : uint32_t
{
    PhysicsData,
    PhysicsSystem,
    RigidBody,
    Shape,
    Constraint,
    AnimationContainer,
    Skeleton,
    Animation,
    AnimationBinding,
    BoneAttachment,
    MeshBinding,
    RagdollInstance,
    SkeletonMapper,
    Scene,
    Count
};

// The type's name in the XML form, null for an id this build does not know.
const char* GetKitAssetTypeName(uint32_t type);
// The id of a type name, or false when there is no such type.
bool FindKitAssetType(const std::string& name, uint32_t& type);

enum class EKitFieldKind : uint8_t
{
    Int,    // i32
    Float,  // f32
    Ints,   // u32 count, i32 each
    Floats, // u32 count, f32 each (vectors, quaternions, matrices, tracks)
    Text,   // u32 string index
    Ref,    // i32 object index, -1 for none
    Refs,   // u32 count, i32 object index each (never -1)
    Bytes,  // u32 count, the bytes
    Texts,  // u32 count, u32 string index each (names of bones, slots)
    Count
};

struct SKitField
{
    std::string name;
    EKitFieldKind kind = EKitFieldKind::Int;
    int32_t intValue = 0;       // Int, Ref
    float floatValue = 0.0f;    // Float
    std::vector<int32_t> ints;  // Ints, Refs
    std::vector<float> floats;  // Floats
    std::string text;           // Text
    std::vector<uint8_t> bytes; // Bytes
    std::vector<std::string> texts; // Texts

    bool operator==(const SKitField&) const = default;
};

struct SKitObject
{
    uint32_t type = 0;
    std::string name;
    std::vector<SKitField> fields; // known types
    std::vector<uint8_t> payload;  // unknown types: the payload, unparsed

    bool IsKnownType() const { return GetKitAssetTypeName(type) != nullptr; }
    // The first field of that name, or null.
    const SKitField* FindField(std::string_view fieldName) const;

    bool operator==(const SKitObject&) const = default;
};

struct SKitAsset
{
    std::vector<SKitObject> objects;

    // Index of the first object of the type, -1 when there is none.
    int32_t FindFirst(EKitAssetType type) const;

    bool operator==(const SKitAsset&) const = default;
};

inline constexpr uint32_t kKitAssetVersion = 1;

// Reads either form from size bytes at data (not owned). On failure returns
// false, leaves asset empty and says why in reason.
bool ReadKitAsset(const uint8_t* data, size_t size, SKitAsset& asset, std::string& reason);

// The binary form. False (reason set, out empty) when the asset breaks a rule
// of the format: a reference outside the object table, a Refs entry of -1, a
// field or object of an unknown kind, more than 2^32-1 bytes.
bool WriteKitAssetBinary(const SKitAsset& asset, std::vector<uint8_t>& out, std::string& reason);

// The XML form; the same checks as the binary writer.
bool WriteKitAssetXml(const SKitAsset& asset, std::string& out, std::string& reason);

// Whether the asset follows the rules the writers check (reason says which
// rule an object breaks).
bool ValidateKitAsset(const SKitAsset& asset, std::string& reason);

// Internal to the two forms.
bool ReadKitAssetBinary(const uint8_t* data, size_t size, SKitAsset& asset, std::string& reason);
bool ReadKitAssetXml(const uint8_t* data, size_t size, SKitAsset& asset, std::string& reason);
