/*
 * Wraps triangle subparts as Bullet mesh shapes, makes the bounding-volume tree over them and
 * welds their inner edges. A mesh takes its subparts first; a tree is then built from it, or
 * loaded and checked against it; a tree shape finally borrows both. Welding is computed through a
 * tree shape but kept in the mesh, so shapes made later share it and the contact callback finds it
 * during collision. Trees and mesh descriptions are saved as length-prefixed blocks, and a loader
 * returns null with a reason when its block does not fit the mesh.
 */
#include "platform/physics/MeshShapes.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/Memory.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kit
{

// The back-end form of a mesh shape: the indexed subparts and, once welded,
// the welding table.
class MeshBridge
{
public:
    // Holds pointers to the caller's vertices and indices, not copies, so both must outlive the
    // mesh and the shapes made from it.
    btTriangleIndexVertexArray array;
    // Null until the mesh is welded. Shapes keep a raw pointer to this table, so it must not be
    // replaced or dropped while a shape over the mesh lives.
    std::unique_ptr<btTriangleInfoMap> welding;
};

// The back-end form of a tree: built in its own object, or loaded in place
// into a 16-byte aligned buffer kept here.
class TreeBridge
{
public:
    // The buffer decides how the tree goes. A built tree came from new and is deleted. A loaded
    // one lies inside the buffer together with its node arrays, so its destructor runs first and
    // the buffer is freed after it. If loading stopped before the back-end made a tree, bvh is
    // still null and just the buffer is freed.
    ~TreeBridge()
    {
        if (buffer == nullptr)
            delete bvh;
        else
        {
            if (bvh != nullptr)
                static_cast<btQuantizedBvh*>(bvh)->~btQuantizedBvh();
            btAlignedFree(buffer);
        }
    }
    btOptimizedBvh* bvh = nullptr;
    void* buffer = nullptr;
};

namespace
{
constexpr uint32_t kTreeMagic = 0x50504F4Du;   // "MOPP"
constexpr uint32_t kMeshMagic = 0x48534D45u;   // "EMSH"
constexpr uint32_t kTreeLayout = 1;
constexpr uint32_t kMeshLayout = 1;
// Every block: magic, layout, byte count of what follows, then the body. A
// tree's body starts with six words: the back-end's version, the sizes of
// its tree object and of a pointer, the quantised flag, the node and the
// subtree counts; the tree saved in place follows.
constexpr uint32_t kTreeHeaderBytes = 24;
// Bits of a quantised leaf (and of a welding key) that hold the triangle.
constexpr uint32_t kTriangleBits = 31 - MAX_NUM_PARTS_IN_BITS;

// The tree's own fields, read through its class (the back-end keeps them
// protected and offers no accessors for all of them).
struct TreeFields : btQuantizedBvh
{
    // Naming the field through the derived class satisfies the protected access, yet the pointer's
    // type is a member of btQuantizedBvh. It therefore applies to a tree of that class directly,
    // without casting the tree to TreeFields.
    static constexpr auto nodeCount = &TreeFields::m_curNodeIndex;
    static constexpr auto quantised = &TreeFields::m_useQuantization;
    static constexpr auto subtreeCount = &TreeFields::m_subtreeHeaderCount;
    static constexpr auto traversal = &TreeFields::m_traversalMode;
    static constexpr auto nodes = &TreeFields::m_contiguousNodes;
    static constexpr auto quantisedNodes = &TreeFields::m_quantizedContiguousNodes;
    static constexpr auto subtrees = &TreeFields::m_SubtreeHeaders;
    static constexpr auto aabbMin = &TreeFields::m_bvhAabbMin;
    static constexpr auto aabbMax = &TreeFields::m_bvhAabbMax;
    static constexpr auto quantisation = &TreeFields::m_bvhQuantization;
};

// A field of a tree saved in place, as bytes of the field's size (read
// before the tree is trusted, so no field is loaded as its own type).
template <typename Out, typename Field>
Out RawField(const void* buffer, Field btQuantizedBvh::*member)
{
    static_assert(sizeof(Out) == sizeof(Field), "read the field whole");
    // The offset is measured on a real tree, made once and kept, because the class has virtual
    // functions and offsetof is not guaranteed for such a class.
    static const btOptimizedBvh probe;
    const btQuantizedBvh& base = probe;
    const size_t offset = size_t(reinterpret_cast<const char*>(&(base.*member)) - reinterpret_cast<const char*>(&base));
    Out value;
    std::memcpy(&value, static_cast<const char*>(buffer) + offset, sizeof(value));
    return value;
}

// The bytes a tree saved in place takes, summed in 64 bits so that large counts read from a block
// cannot wrap round to a size that seems to match. With 16-byte quantised nodes and 32-byte
// subtree records, 5 nodes and 1 subtree add 5 * 16 + 32 = 112 bytes to the object and its
// padding.
uint64_t InPlaceSize(bool quantised, uint64_t nodes, uint64_t subtrees)
{
    return uint64_t(sizeof(btQuantizedBvh)) + btQuantizedBvh::getAlignmentSerializationPadding() +
           subtrees * sizeof(btBvhSubtreeInfo) +
           nodes * (quantised ? sizeof(btQuantizedBvhNode) : sizeof(btOptimizedBvhNode));
}

// Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(out, bits);
}

// Little-endian words from a span; every read checks the bytes left.
class Words
{
public:
    Words(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Get(uint32_t& out)
    {
        // m_offset never passes m_size, so the subtraction cannot wrap. A failed read leaves both
        // out and the position as they were.
        if (m_size - m_offset < 4)
            return false;
        out = uint32_t(m_data[m_offset]) | uint32_t(m_data[m_offset + 1]) << 8 | uint32_t(m_data[m_offset + 2]) << 16 |
              uint32_t(m_data[m_offset + 3]) << 24;
        m_offset += 4;
        return true;
    }
    bool GetFloat(float& out)
    {
        // An infinity or NaN also counts as failure, but by then the word is consumed and out is
        // written. Callers give up the whole block on false rather than read on.
        uint32_t bits;
        if (!Get(bits))
            return false;
        std::memcpy(&out, &bits, 4);
        return std::isfinite(out);
    }
    size_t Left() const { return m_size - m_offset; }
    size_t Offset() const { return m_offset; }
    const uint8_t* Current() const { return m_data + m_offset; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

// Lets a unique_ptr hold a reference-counted object: an early return then drops the one reference
// held instead of deleting the object directly.
struct DropReference
{
    void operator()(const ReferencedObject* object) const { object->RemoveReference(); }
};

bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Checks a loaded tree against its mesh: every leaf names a triangle of
// it, and every inner node's span splits exactly into its two children's,
// so the stackless and recursive walks stay inside the node array.
bool CheckTree(const btQuantizedBvh& tree, const ExtendedMeshShape& mesh, std::string& why)
{
    const int count = tree.*TreeFields::nodeCount;
    const bool quantised = tree.*TreeFields::quantised;
    if (!Finite(tree.*TreeFields::aabbMin) || !Finite(tree.*TreeFields::aabbMax) ||
        !Finite(tree.*TreeFields::quantisation))
    {
        why = "the tree's bounds are not finite";
        return false;
    }
    const auto& nodes = tree.*TreeFields::nodes;
    const auto& qnodes = tree.*TreeFields::quantisedNodes;
    // Span of node i (1 for a leaf), or 0 when it is no valid node there.
    auto span = [&](int i) -> int64_t {
        if (i < 0 || i >= count)
            return 0;
        if (quantised)
        {
            // An inner node stores its span negated; a leaf stores its part and triangle as a
            // value of 0 or more. Widening to 64 bits comes before the negation because the lowest
            // int has no positive int counterpart.
            const int value = qnodes[i].m_escapeIndexOrTriangleIndex;
            return value >= 0 ? 1 : -int64_t(value);
        }
        const int escape = nodes[i].m_escapeIndex;
        // In a plain node -1 marks a leaf. The smallest inner node covers itself and two leaves,
        // hence the minimum of 3; other values are no valid span.
        return escape == -1 ? 1 : (escape >= 3 ? escape : 0);
    };
    if (span(0) != count)
    {
        why = "the tree's root does not span its nodes";
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const int64_t whole = span(i);
        if (whole == 0 || i + whole > count)
        {
            why = "a tree node reaches past the tree";
            return false;
        }
        if (whole == 1)
        {
            uint32_t part, triangle;
            if (quantised)
            {
                const uint32_t value = uint32_t(qnodes[i].m_escapeIndexOrTriangleIndex);
                // Bullet gives 10 bits to the part, which leaves 21 for the triangle. Triangle 5
                // of part 2 is stored as 2 * 2097152 + 5 = 4194309, and the shift and mask turn
                // that back into 2 and 5.
                part = value >> kTriangleBits;
                triangle = value & ((1u << kTriangleBits) - 1);
            }
            else
            {
                part = uint32_t(nodes[i].m_subPart);
                triangle = uint32_t(nodes[i].m_triangleIndex);
            }
            if (part >= mesh.GetSubpartCount() || triangle >= mesh.GetSubpart(part).triangleCount)
            {
                why = "a tree leaf names a triangle the mesh does not have";
                return false;
            }
            continue;
        }
        // Nodes lie in depth-first order: the left child follows its parent, and the right child
        // follows the left child's whole span. Three leaves make five nodes: the root spans 5, a
        // left leaf at 1 spans 1, the right child at 2 spans 3, and 1 + 1 + 3 = 5. Without this
        // match, skipping a branch could land in the middle of another.
        const int64_t left = span(i + 1);
        const int64_t right = left > 0 ? span(int(i + 1 + left)) : 0;
        if (left == 0 || right == 0 || 1 + left + right != whole)
        {
            why = "a tree node's children do not fill its span";
            return false;
        }
    }
    const auto& subtrees = tree.*TreeFields::subtrees;
    for (int i = 0; i < subtrees.size(); ++i)
    {
        // Held in 64 bits so that root + size cannot overflow before it is compared with the node
        // count.
        const int64_t root = subtrees[i].m_rootNodeIndex, size = subtrees[i].m_subtreeSize;
        if (root < 0 || size < 1 || root + size > count)
        {
            why = "a subtree reaches past the tree";
            return false;
        }
    }
    return true;
}

// Goes over all subparts again instead of growing the old box, because a replaced subpart may make
// it smaller. Vertices that no triangle uses count too. Build and Create read this box, so it must
// be current before either runs.
void UpdatePremadeAabb(ExtendedMeshShape& mesh, btTriangleIndexVertexArray& array)
{
    btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), max = -min;
    bool any = false;
    for (uint32_t s = 0; s < mesh.GetSubpartCount(); ++s)
    {
        const MeshSubpart& part = mesh.GetSubpart(s);
        for (uint32_t v = 0; v < part.vertexCount; ++v)
        {
            const btVector3 p(part.vertices[3 * v], part.vertices[3 * v + 1], part.vertices[3 * v + 2]);
            min.setMin(p);
            max.setMax(p);
            any = true;
        }
    }
    // Without a vertex the box would keep its inverted start values, with min above max; an empty
    // mesh gets a point at the origin instead.
    if (!any)
        min = max = btVector3(0, 0, 0);
    array.setPremadeAabb(min, max);
}

// The strides are in bytes: three 16-bit indices give 6 per triangle and three floats give 12 per
// vertex, so both arrays must be tightly packed.
btIndexedMesh ToIndexed(const MeshSubpart& subpart)
{
    btIndexedMesh mesh;
    mesh.m_numTriangles = int(subpart.triangleCount);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(subpart.indices);
    mesh.m_triangleIndexStride = 3 * sizeof(uint16_t);
    mesh.m_numVertices = int(subpart.vertexCount);
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(subpart.vertices);
    mesh.m_vertexStride = 3 * sizeof(float);
    mesh.m_indexType = PHY_SHORT;
    mesh.m_vertexType = PHY_FLOAT;
    return mesh;
}
} // namespace

// ---- ExtendedMeshShape

ExtendedMeshShape::ExtendedMeshShape(float radius) : m_radius(radius), m_bridge(std::make_unique<MeshBridge>()) {}

// Defined here because MeshBridge is complete at this point; a unique_ptr cannot destroy an
// incomplete type.
ExtendedMeshShape::~ExtendedMeshShape() = default;

ExtendedMeshShape* ExtendedMeshShape::Create(float radius)
{
    // The hooks go in before the bridge is made, so that the arrays inside it allocate through
    // them from the start.
    EnsureAllocationHooks();
    return new ExtendedMeshShape(radius);
}

void ExtendedMeshShape::AddTrianglesSubpart(const MeshSubpart& subpart)
{
    // The list is extended before the box is computed, since UpdatePremadeAabb reads the subparts
    // back through the mesh. The list and the back-end array stay in the same order: a leaf's part
    // number is a position in both.
    m_subparts.push_back(subpart);
    m_bridge->array.addIndexedMesh(ToIndexed(subpart), PHY_SHORT);
    UpdatePremadeAabb(*this, m_bridge->array);
}

// The index must be below GetSubpartCount(). Trees built earlier are not touched here and keep the
// bounds of the old vertices.
void ExtendedMeshShape::SetSubpart(uint32_t index, const MeshSubpart& subpart)
{
    m_subparts[index] = subpart;
    m_bridge->array.getIndexedMeshArray()[int(index)] = ToIndexed(subpart);
    UpdatePremadeAabb(*this, m_bridge->array);
}

uint32_t ExtendedMeshShape::GetSubpartCount() const { return uint32_t(m_subparts.size()); }

uint32_t ExtendedMeshShape::GetTriangleCount() const
{
    uint32_t total = 0;
    for (const MeshSubpart& part : m_subparts)
        total += part.triangleCount;
    return total;
}

uint32_t ExtendedMeshShape::GetWeldedTriangleCount() const
{
    // Counts the entries of the welding table, so the result is 0 both before welding and when the
    // table came out empty.
    return m_bridge->welding ? uint32_t(m_bridge->welding->size()) : 0;
}

// ---- MoppCode

MoppCode::MoppCode(std::unique_ptr<TreeBridge> bridge) : m_bridge(std::move(bridge)) {}

MoppCode::~MoppCode() = default;

MoppCode* MoppCode::Build(const ExtendedMeshShape& mesh)
{
    EnsureAllocationHooks();
    auto bridge = std::make_unique<TreeBridge>();
    btTriangleIndexVertexArray& array = mesh.GetBridge().array;
    btVector3 min, max;
    array.getPremadeAabb(&min, &max);
    bridge->bvh = new btOptimizedBvh();
    // A quantised leaf has few bits for its part number, so a mesh with more subparts than those
    // bits can number gets plain nodes. The box sets the grid on which quantised coordinates are
    // measured, so the subparts must be added before the tree is built.
    bridge->bvh->build(&array, mesh.GetSubpartCount() <= ExtendedMeshShape::kMaxQuantisedSubparts, min, max);
    return new MoppCode(std::move(bridge));
}

bool MoppCode::IsQuantised() const { return m_bridge->bvh->isQuantized(); }

uint32_t MoppCode::GetNodeCount() const { return uint32_t(static_cast<const btQuantizedBvh&>(*m_bridge->bvh).*TreeFields::nodeCount); }

void SaveMoppCode(const MoppCode& code, std::vector<uint8_t>& out)
{
    const btOptimizedBvh& bvh = *code.GetBridge().bvh;
    const unsigned size = bvh.calculateSerializeBufferSize();
    void* buffer = btAlignedAlloc(size, 16);
    // Zeroed first so that bytes the writer skips are saved as 0 and not as old heap contents.
    std::memset(buffer, 0, size);
    // Called directly: the library's table of the tree's virtual functions
    // has no slot for the header's inline in-place writer.
    const btQuantizedBvh& fields = bvh;
    fields.btQuantizedBvh::serialize(buffer, size, false);
    Put32(out, kTreeMagic);
    Put32(out, kTreeLayout);
    // Counts what follows this word: the six header words and the tree. A tree of 1000 bytes gives
    // 1024.
    Put32(out, kTreeHeaderBytes + size);
    Put32(out, BT_BULLET_VERSION);
    Put32(out, uint32_t(sizeof(btQuantizedBvh)));
    Put32(out, uint32_t(sizeof(void*)));
    Put32(out, fields.*TreeFields::quantised ? 1 : 0);
    Put32(out, uint32_t(fields.*TreeFields::nodeCount));
    Put32(out, uint32_t(fields.*TreeFields::subtreeCount));
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    out.insert(out.end(), bytes, bytes + size);
    btAlignedFree(buffer);
}

MoppCode* LoadMoppCode(const uint8_t* data, size_t size, const ExtendedMeshShape& mesh, size_t& used,
                       std::string& why)
{
    Words in(data, size);
    uint32_t magic, layout, blockBytes, version, objectSize, pointerSize, quantised, nodes, subtrees;
    // The last test keeps blockBytes - kTreeHeaderBytes below from wrapping to a huge size.
    if (!in.Get(magic) || !in.Get(layout) || !in.Get(blockBytes) || !in.Get(version) || !in.Get(objectSize) ||
        !in.Get(pointerSize) || !in.Get(quantised) || !in.Get(nodes) || !in.Get(subtrees) ||
        blockBytes < kTreeHeaderBytes)
    {
        why = "the tree block is cut short";
        return nullptr;
    }
    if (magic != kTreeMagic || layout != kTreeLayout)
    {
        why = "no tree block here";
        return nullptr;
    }
    if (version != BT_BULLET_VERSION || objectSize != sizeof(btQuantizedBvh) || pointerSize != sizeof(void*) ||
        quantised > 1)
    {
        why = "the tree was saved by another build";
        return nullptr;
    }
    if (quantised == 1 && mesh.GetSubpartCount() > ExtendedMeshShape::kMaxQuantisedSubparts)
    {
        why = "a quantised tree over too many subparts";
        return nullptr;
    }
    const uint32_t bytes = blockBytes - kTreeHeaderBytes;
    // A tree over t triangles has 2t - 1 nodes, and at most one subtree each.
    const uint64_t triangles = mesh.GetTriangleCount();
    // The counts are settled before anything is allocated. Three triangles make five nodes, within
    // the limit of 6; a mesh without triangles has a limit of 0, so no tree loads for it. The int
    // limit is there because the back-end keeps its node count as an int.
    if (nodes < 1 || nodes > 2 * triangles || subtrees > nodes || nodes > uint32_t(std::numeric_limits<int>::max()) ||
        InPlaceSize(quantised == 1, nodes, subtrees) != bytes)
    {
        why = "the tree's counts do not fit its mesh";
        return nullptr;
    }
    if (in.Left() < bytes)
    {
        why = "the tree block is cut short";
        return nullptr;
    }
    EnsureAllocationHooks();
    auto bridge = std::make_unique<TreeBridge>();
    bridge->buffer = btAlignedAlloc(bytes, 16);
    std::memcpy(bridge->buffer, in.Current(), bytes);
    // The saved header must agree with the block's words before the
    // back-end trusts it.
    // Read as plain bytes: the flag and the mode may hold any value yet.
    const int32_t nodeField = RawField<int32_t>(bridge->buffer, TreeFields::nodeCount);
    const int32_t subtreeField = RawField<int32_t>(bridge->buffer, TreeFields::subtreeCount);
    const uint8_t quantisedField = RawField<uint8_t>(bridge->buffer, TreeFields::quantised);
    const int32_t traversal = RawField<int32_t>(bridge->buffer, TreeFields::traversal);
    if (uint32_t(nodeField) != nodes || uint32_t(subtreeField) != subtrees || quantisedField != quantised ||
        traversal < 0 || traversal > btQuantizedBvh::TRAVERSAL_RECURSIVE)
    {
        why = "the tree's header does not match its block";
        return nullptr;
    }
    // The tree is made inside the buffer and its arrays point into it, which is why the bridge
    // keeps the buffer as long as the tree. On a failure from here on, the bridge releases both.
    bridge->bvh = btOptimizedBvh::deSerializeInPlace(bridge->buffer, bytes, false);
    if (bridge->bvh == nullptr || !CheckTree(*bridge->bvh, mesh, why))
    {
        if (why.empty())
            why = "the tree does not load";
        return nullptr;
    }
    // Set on success alone: nine words (36 bytes) plus the tree, which is where the next block may
    // begin.
    used = in.Offset() + bytes;
    return new MoppCode(std::move(bridge));
}

// ---- MoppBvTreeShape

MoppBvTreeShape* MoppBvTreeShape::Create(const ExtendedMeshShape& mesh, const MoppCode& code)
{
    EnsureAllocationHooks();
    auto* bridge = new ShapeBridge();
    btTriangleIndexVertexArray& array = mesh.GetBridge().array;
    btVector3 min, max;
    array.getPremadeAabb(&min, &max);
    // The last argument stops the shape from building a tree of its own; setOptimizedBvh then
    // lends it the code's tree. The quantised flag is taken from that tree so the two agree.
    auto* shape = new btBvhTriangleMeshShape(&array, code.IsQuantised(), min, max, false);
    shape->setOptimizedBvh(code.GetBridge().bvh);
    shape->setMargin(mesh.GetTriangleRadius());
    bridge->Finish({{bridge->Own(shape), btTransform::getIdentity(), -1, -1, &mesh}});
    // A mesh welded through an earlier shape already has its table, so this shape takes it over
    // without computing it again.
    if (mesh.GetBridge().welding)
    {
        shape->setTriangleInfoMap(mesh.GetBridge().welding.get());
        bridge->SetWelded();
    }
    return new MoppBvTreeShape(mesh, code, bridge);
}

MoppBvTreeShape::MoppBvTreeShape(const ExtendedMeshShape& mesh, const MoppCode& code, ShapeBridge* bridge)
    : Shape(SHAPE_MOPP, bridge), m_mesh(&mesh), m_code(&code)
{
    // The back-end shape has raw pointers to the mesh's array, its welding table and the code's
    // tree. These two references keep them alive until the destructor.
    mesh.AddReference();
    code.AddReference();
}

// The back-end shape, deleted after this with the bridge, neither owns nor
// touches the mesh and tree when it goes.
MoppBvTreeShape::~MoppBvTreeShape()
{
    m_mesh->RemoveReference();
    m_code->RemoveReference();
}

void MoppBvTreeShape::ComputeWelding()
{
    MeshBridge& bridge = m_mesh->GetBridge();
    // A table is computed once per mesh. The subpart limit applies because a welding key packs
    // part and triangle into the same bits as a quantised leaf, so a higher part number would not
    // fit.
    if (bridge.welding || m_mesh->GetSubpartCount() > ExtendedMeshShape::kMaxQuantisedSubparts)
        return;
    // The cast relies on the top shape being the mesh shape that Create put there.
    auto* shape = static_cast<btBvhTriangleMeshShape*>(GetBridge().GetTop());
    bridge.welding = std::make_unique<btTriangleInfoMap>();
    // This call also attaches the table to the shape, so no setTriangleInfoMap is needed here as
    // it is in Create.
    btGenerateInternalEdgeInfo(shape, bridge.welding.get());
    GetBridge().SetWelded();
}

namespace
{
// Adjusts a contact on triangle (partId, index) of wrapper side. The
// back-end looks for the welding table in the shape of the side's body, so
// a mesh inside a list (a compound) is handed over as a body of its own.
void WeldSide(btManifoldPoint& point, const btCollisionObjectWrapper* side, const btCollisionObjectWrapper* other,
              int partId, int index)
{
    if (side->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE)
        return;
    // The back-end wraps a mesh triangle in a wrapper of its own, whose parent is the wrapper of
    // the mesh. When the body's shape is the mesh itself, or the parent is no mesh, the contact
    // goes on unchanged.
    const btCollisionObjectWrapper* mesh = side->m_parent;
    if (side->getCollisionObject()->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE ||
        mesh == nullptr || mesh->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
    {
        btAdjustInternalEdgeContacts(point, side, other, partId, index, BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
        return;
    }
    // A stand-alone body on the stack carries the mesh shape at the mesh's own world transform, so
    // the lookup finds the mesh instead of the compound. Body and wrapper are needed just for the
    // call below.
    btCollisionObject body;
    body.setCollisionShape(const_cast<btCollisionShape*>(mesh->getCollisionShape()));
    body.setWorldTransform(mesh->getWorldTransform());
    const btCollisionObjectWrapper triangle(nullptr, side->getCollisionShape(), &body, side->getWorldTransform(),
                                            side->m_partId, side->m_index);
    btAdjustInternalEdgeContacts(point, &triangle, other, partId, index, BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
}

// A contact with a triangle of a welded mesh, either side of the pair.
bool WeldContact(btManifoldPoint& point, const btCollisionObjectWrapper* a, int partA, int indexA,
                 const btCollisionObjectWrapper* b, int partB, int indexB)
{
    // Both sides can be passed without a test, since WeldSide returns at once for a side that is
    // not a triangle.
    WeldSide(point, b, a, partB, indexB);
    WeldSide(point, a, b, partA, indexA);
    return false;
}
} // namespace

// Replaces whatever callback was set before. Until it has run, contacts on welded meshes are not
// adjusted, even when their table exists.
void InstallWeldingCallback()
{
    // The back-end's one global hook; only our welded bodies raise it.
    gContactAddedCallback = &WeldContact;
}

// ---- Mesh description

void SaveMeshShape(const ExtendedMeshShape& mesh, std::vector<uint8_t>& out)
{
    // The body is gathered first because its size is written ahead of it. Vertices and indices are
    // left out; the loader gets them from its caller. Two subparts and four welded triangles take
    // 20 + 2 * 12 + 4 + 4 * 20 = 128 bytes after the 12-byte head.
    std::vector<uint8_t> body;
    PutFloat(body, mesh.GetRadius());
    PutFloat(body, mesh.GetTriangleRadius());
    Put32(body, mesh.GetSubpartBits());
    Put32(body, mesh.GetUserData());
    Put32(body, mesh.GetSubpartCount());
    for (uint32_t i = 0; i < mesh.GetSubpartCount(); ++i)
    {
        const MeshSubpart& part = mesh.GetSubpart(i);
        Put32(body, part.triangleCount);
        Put32(body, part.vertexCount);
        Put32(body, part.userData);
    }
    const btTriangleInfoMap* welding = mesh.GetBridge().welding.get();
    Put32(body, welding != nullptr ? uint32_t(welding->size()) : 0);
    for (int i = 0; welding != nullptr && i < welding->size(); ++i)
    {
        const btTriangleInfo& info = *welding->getAtIndex(i);
        Put32(body, uint32_t(welding->getKeyAtIndex(i).getUid1()));
        Put32(body, uint32_t(info.m_flags));
        PutFloat(body, info.m_edgeV0V1Angle);
        PutFloat(body, info.m_edgeV1V2Angle);
        PutFloat(body, info.m_edgeV2V0Angle);
    }
    Put32(out, kMeshMagic);
    Put32(out, kMeshLayout);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

ExtendedMeshShape* LoadMeshShape(const uint8_t* data, size_t size, const std::vector<MeshSubpart>& subparts,
                                 size_t& used, std::string& why)
{
    Words head(data, size);
    uint32_t magic, layout, bytes;
    if (!head.Get(magic) || !head.Get(layout) || !head.Get(bytes))
    {
        why = "the mesh block is cut short";
        return nullptr;
    }
    if (magic != kMeshMagic || layout != kMeshLayout)
    {
        why = "no mesh block here";
        return nullptr;
    }
    if (head.Left() < bytes)
    {
        why = "the mesh block is cut short";
        return nullptr;
    }
    // A second reader limited to this block's bytes, so a wrong count inside it cannot run on into
    // whatever follows.
    Words in(head.Current(), bytes);
    float radius, triangleRadius;
    uint32_t bits, userData, count;
    if (!in.GetFloat(radius) || !in.GetFloat(triangleRadius) || !in.Get(bits) || !in.Get(userData) || !in.Get(count))
    {
        why = "the mesh block's fields are damaged";
        return nullptr;
    }
    // A subpart record is three words, 12 bytes. Dividing the bytes left avoids the overflow that
    // count * 12 could have, and makes sure the reads in the loop below cannot fail, so their
    // results are not tested.
    if (count != subparts.size() || bits > 31 || in.Left() / 12 < count)
    {
        why = "the mesh block's subparts do not match the chunks";
        return nullptr;
    }
    std::unique_ptr<ExtendedMeshShape, DropReference> mesh(ExtendedMeshShape::Create(radius));
    mesh->SetTriangleRadius(triangleRadius);
    mesh->SetSubpartBits(bits);
    mesh->SetUserData(userData);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t triangles = 0, vertices = 0, user = 0;
        in.Get(triangles);
        in.Get(vertices);
        in.Get(user);
        // The geometry comes from the caller, so the saved counts and user data serve to prove
        // that these are the subparts the block was saved with, in the same order.
        if (triangles != subparts[i].triangleCount || vertices != subparts[i].vertexCount ||
            user != subparts[i].userData)
        {
            why = "the mesh block's subparts do not match the chunks";
            return nullptr;
        }
        mesh->AddTrianglesSubpart(subparts[i]);
    }
    uint32_t welded;
    // Each welded triangle takes five words: key, flags and three angles. With 50 bytes left, 50 /
    // 20 = 2, so a count of 3 is refused before the loop.
    if (!in.Get(welded) || in.Left() / 20 < welded)
    {
        why = "the mesh block's welding is cut short";
        return nullptr;
    }
    if (welded > 0)
    {
        auto map = std::make_unique<btTriangleInfoMap>();
        for (uint32_t i = 0; i < welded; ++i)
        {
            uint32_t key = 0, flags = 0;
            btTriangleInfo info;
            in.Get(key);
            in.Get(flags);
            if (!in.GetFloat(info.m_edgeV0V1Angle) || !in.GetFloat(info.m_edgeV1V2Angle) ||
                !in.GetFloat(info.m_edgeV2V0Angle))
            {
                why = "the mesh block's welding angles are not finite";
                return nullptr;
            }
            info.m_flags = int(flags);
            const uint32_t part = key >> kTriangleBits, triangle = key & ((1u << kTriangleBits) - 1);
            if (part >= count || triangle >= subparts[part].triangleCount)
            {
                why = "the mesh block welds a triangle the mesh does not have";
                return nullptr;
            }
            // A key that occurs twice keeps its last entry, as the back-end's map replaces the
            // value of a key it already has.
            map->insert(btHashInt(int(key)), info);
        }
        mesh->GetBridge().welding = std::move(map);
    }
    // The block must be used up exactly; leftover bytes mean that its length and its counts
    // disagree.
    if (in.Left() != 0)
    {
        why = "the mesh block holds more than its fields";
        return nullptr;
    }
    used = head.Offset() + bytes;
    // Hands the reference from Create to the caller, who must remove it when done with the mesh.
    return mesh.release();
}

} // namespace kit
