#pragma once
// Kit shapes as ".hkt" objects (type hkpShape). Fields: "type" (Int, the
// kit's shape type number) and by type
//   sphere:            "radius" (Float)
//   box:               "halfExtents" (Floats, 3)
//   capsule, cylinder: "vertices" (Floats, 6: the two end points), "radius"
//   convex vertices:   "vertices" (Floats, 3 per point, at least one point)
//   multi-sphere:      "spheres" (Floats, 4 per sphere: centre, radius)
//   transform:         "child" (Ref to a shape), "transform" (Floats, 12:
//                      the rotation's three columns, then the translation)
//   list:              "children" (Refs to shapes, at least one),
//                      "filterWords" (Ints, one per child)
// Shared shapes are one object referred to by every holder.
//
// Threads: any; the kit's memory router of the thread must be installed
// where the kit requires it (as for any shape creation).

#include "physics/asset/KitAssetFile.h"
#include "platform/physics/Shapes.h"

#include <string>
#include <unordered_map>
#include <vector>

// The shapes of one asset, by object index (null for objects that are not
// shapes); holds one reference to each shape and gives them back when it
// goes.
class CKitShapeTable
{
public:
    CKitShapeTable() = default;
    CKitShapeTable(const CKitShapeTable&) = delete;
    CKitShapeTable& operator=(const CKitShapeTable&) = delete;
    ~CKitShapeTable() { Clear(); }

    // Builds every hkpShape object of asset. False (reason set, the table
    // empty, every shape made on the way released) on a missing or
    // mistyped field, a value that is not finite, a count that does not fit
    // the type, a child that is not a shape, or a cycle of children.
    bool Build(const SKitAsset& asset, std::string& reason);
    // The shape made from object index, or null.
    const kit::Shape* Get(int32_t index) const
    {
        return index >= 0 && size_t(index) < m_shapes.size() ? m_shapes[size_t(index)] : nullptr;
    }
    void Clear();

private:
    bool BuildOne(const SKitAsset& asset, int32_t index, uint32_t depth, std::string& reason);

    std::vector<const kit::Shape*> m_shapes;
    std::vector<uint8_t> m_state; // 0 not seen, 1 being built, 2 done
};

// Appends shape (and the children it holds, each once per writer) as
// hkpShape objects; returns the shape's object index.
class CKitShapeWriter
{
public:
    explicit CKitShapeWriter(SKitAsset& asset) : m_asset(asset) {}
    int32_t Add(const kit::Shape& shape, const std::string& name = std::string());

private:
    SKitAsset& m_asset;
    std::unordered_map<const kit::Shape*, int32_t> m_written;
};
