#pragma once
// The kit's triangle-mesh shapes: an extended mesh shape of 16-bit indexed
// triangle subparts, its collision tree (the kit's MOPP code; here the
// back-end's bounding-volume tree) and the tree shape bodies and lists hold.
//
// Data ownership: a mesh shape does not copy its triangles. Each subpart
// points at vertex and index arrays its creator owns; they must stay alive
// and unchanged while the mesh shape, a tree built over it or a tree shape
// made from both exists. The tree records triangles by (subpart, triangle),
// so the arrays may move as long as SetSubpart re-points every subpart to
// the same triangles before the next query.
//
// Saved forms: SaveMoppCode and SaveMeshShape append self-delimiting blocks
// (magic, layout words, byte count, body; little-endian) and the Load
// functions read one from the start of a span, answering how many bytes it
// took. A load checks every count against the bytes there, and a tree's
// every node against the mesh shape it is loaded for, before anything uses
// them, and fails with a reason on another layout (a tree saved by another
// build of the back-end is refused, not trusted).
//
// Threads: creation, tree building, welding and loading from any thread,
// one object on one thread at a time; the shapes are read-only afterwards.
// Building touches no shared state of the back-end but its allocation
// hooks, which are thread-safe.

#include "platform/physics/Shapes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit
{

class MeshBridge;
class TreeBridge;

// One subpart: triangleCount triangles, three 16-bit vertex indices each
// (below vertexCount), over vertexCount positions of three floats.
struct MeshSubpart
{
    const float* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t triangleCount = 0;
    uint32_t userData = 0;
};

// The kit's hkpExtendedMeshShape.
class ExtendedMeshShape final : public ReferencedObject
{
public:
    // Trees over at most this many subparts are quantised; larger ones keep
    // full-precision boxes, since a quantised leaf has room for 1,024 parts.
    static constexpr uint32_t kMaxQuantisedSubparts = 1024;

    static ExtendedMeshShape* Create(float radius);

    // Appends a subpart; the caller keeps every index below vertexCount.
    void AddTrianglesSubpart(const MeshSubpart& subpart);
    // Re-points subpart index at arrays holding the same triangles.
    void SetSubpart(uint32_t index, const MeshSubpart& subpart);
    uint32_t GetSubpartCount() const;
    const MeshSubpart& GetSubpart(uint32_t index) const { return m_subparts[index]; }
    uint32_t GetTriangleCount() const;

    float GetRadius() const { return m_radius; }
    float GetTriangleRadius() const { return m_triangleRadius; }
    void SetTriangleRadius(float radius) { m_triangleRadius = radius; }
    // Bits of a shape key that hold the subpart (the rest the triangle).
    uint32_t GetSubpartBits() const { return m_subpartBits; }
    void SetSubpartBits(uint32_t bits) { m_subpartBits = bits; }
    uint32_t GetUserData() const { return m_userData; }
    void SetUserData(uint32_t value) { m_userData = value; }

    // Welded edges (entries of the welding table); 0 before welding.
    uint32_t GetWeldedTriangleCount() const;

    MeshBridge& GetBridge() const { return *m_bridge; }

private:
    explicit ExtendedMeshShape(float radius);
    ~ExtendedMeshShape() override;

    std::vector<MeshSubpart> m_subparts;
    float m_radius;
    float m_triangleRadius = 0.0f;
    uint32_t m_subpartBits = 12;
    uint32_t m_userData = 0;
    std::unique_ptr<MeshBridge> m_bridge;
};

// The kit's hkpMoppCode: the tree over one mesh shape's triangles.
class MoppCode final : public ReferencedObject
{
public:
    // Builds the tree over every triangle of the mesh (quantised up to
    // kMaxQuantisedSubparts subparts). The mesh needs one triangle at least.
    static MoppCode* Build(const ExtendedMeshShape& mesh);

    bool IsQuantised() const;
    uint32_t GetNodeCount() const;

    TreeBridge& GetBridge() const { return *m_bridge; }

private:
    explicit MoppCode(std::unique_ptr<TreeBridge> bridge);
    ~MoppCode() override;
    friend MoppCode* LoadMoppCode(const uint8_t*, size_t, const ExtendedMeshShape&, size_t&, std::string&);

    std::unique_ptr<TreeBridge> m_bridge;
};

// The kit's hkpMoppBvTreeShape: what bodies and lists hold. Keeps one
// reference to its mesh shape and one to its code.
class MoppBvTreeShape final : public Shape
{
public:
    // code must have been built or loaded for mesh.
    static MoppBvTreeShape* Create(const ExtendedMeshShape& mesh, const MoppCode& code);

    const ExtendedMeshShape& GetMesh() const { return *m_mesh; }
    const MoppCode& GetCode() const { return *m_code; }

    // The kit's hkpMeshWeldingUtility, two-sided, open edges welded: finds
    // for every triangle edge the angle to its neighbour, so contacts on
    // inner edges push along the surface normal. Stored in the mesh shape;
    // meshes of more than kMaxQuantisedSubparts subparts are left unwelded
    // (the welding table keys have room for 1,024 parts).
    void ComputeWelding();

private:
    MoppBvTreeShape(const ExtendedMeshShape& mesh, const MoppCode& code, ShapeBridge* bridge);
    ~MoppBvTreeShape() override;

    const ExtendedMeshShape* m_mesh;
    const MoppCode* m_code;
};

// Appends the tree's block to out.
void SaveMoppCode(const MoppCode& code, std::vector<uint8_t>& out);
// Reads a tree block for mesh from data; on success used is the block's
// length. Null, with a reason, for a short or foreign block or a tree that
// names a triangle the mesh does not have or is not a whole tree.
MoppCode* LoadMoppCode(const uint8_t* data, size_t size, const ExtendedMeshShape& mesh, size_t& used,
                       std::string& why);

// Appends the mesh description: radii, subpart bits, user data, per
// subpart its triangle count, vertex count and user data, and the welding.
void SaveMeshShape(const ExtendedMeshShape& mesh, std::vector<uint8_t>& out);
// Reads a description block into a new mesh shape whose subparts take the
// arrays of subparts (one per saved subpart, counts equal to the saved
// ones; the caller has checked their indices). Null, with a reason, on a
// short or foreign block, counts that differ, or welding for a triangle
// the mesh does not have.
ExtendedMeshShape* LoadMeshShape(const uint8_t* data, size_t size, const std::vector<MeshSubpart>& subparts,
                                 size_t& used, std::string& why);

} // namespace kit
