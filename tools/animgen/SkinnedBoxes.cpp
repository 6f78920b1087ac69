/*
 * Builds a box mesh for a rig in memory and has the skinned mesh converter turn it into the bytes
 * of three files. BuildSkinnedBoxes derives one box for each drawn bone from the reference pose
 * and passes the list to BuildSkinnedBoxList, which does the rest for both entry points. There the
 * boxes and the bind transforms are collected in a CBoxScene, which the converter reads through
 * the ISkinSceneSource interface. The scene hands out pointers into its own storage, so it must be
 * finished after the last box and outlive the conversion.
 */
#include "tools/animgen/SkinnedBoxes.h"

#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "resources/SkinSceneSource.h"
#include "resources/SkinnedMeshConverter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace
{
// The box half-width around a bone's segment, and the cube of a leaf bone.
constexpr float kHalfWidth = 0.05f;

// One interleaved vertex of 64 bytes. Finish describes each field to the converter by its offset
// and this size as the stride, so a new or retyped field needs its stream there changed too.
struct SVertex
{
    float position[3];
    float normal[3];
    float tangent[3];
    float binormal[3];
    float uv[2];
    uint8_t weights[4];
    uint8_t bones[4];
};

// The converter's view of the boxes: one node with the mesh, one section,
// one index buffer, one skin binding.
class CBoxScene final : public ISkinSceneSource
{
public:
    // The root, the node and the binding point at members of this same object, so a copied scene
    // would still refer to the first one's mesh.
    CBoxScene(const std::string& meshName, const std::string& materialName)
    {
        m_root.name = String("root");
        m_node.name = String(meshName.c_str());
        m_node.mesh = &m_mesh;
        m_root.children.push_back(&m_node);
        m_material.name = String(materialName.c_str());
        m_binding.mesh = &m_mesh;
    }

    // An axis-aligned box from lo to hi following bone.
    void AddBox(const float lo[3], const float hi[3], uint8_t bone)
    {
        // Per face: the axis, its sign, and the two axes spanning it.
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side)
            {
                // The cyclic order makes u cross v point along +axis: for axis 1 (y), u is z and v
                // is x. The winding below relies on it.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                // Each face gets four vertices of its own, because the normal differs between
                // faces: a box adds 24 vertices and 36 indices.
                const uint16_t base = uint16_t(m_vertices.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    SVertex vertex{};
                    const int cu = corner & 1, cv = corner >> 1;
                    vertex.position[axis] = side ? hi[axis] : lo[axis];
                    vertex.position[u] = cu ? hi[u] : lo[u];
                    vertex.position[v] = cv ? hi[v] : lo[v];
                    vertex.normal[axis] = side ? 1.0f : -1.0f;
                    vertex.tangent[u] = 1.0f;
                    vertex.binormal[v] = 1.0f;
                    vertex.uv[0] = float(cu);
                    vertex.uv[1] = float(cv);
                    // The whole weight goes to the first slot and the other three stay zero from
                    // the initialisation, which makes the box rigid.
                    vertex.weights[0] = 255;
                    vertex.bones[0] = bone;
                    m_vertices.push_back(vertex);
                }
                // Counter-clockwise seen from outside.
                const bool flip = side == 0;
                // Corner bit 0 is u and bit 1 is v, so 0, 1, 3 turns from u towards v,
                // counter-clockwise seen from +axis. The low side faces the other way and reads
                // the list backwards: 2, 3, 0, 3, 1, 0.
                const uint16_t quad[6] = {0, 1, 3, 0, 3, 2};
                for (int i = 0; i < 6; ++i)
                    m_indices.push_back(uint16_t(base + quad[flip ? 5 - i : i]));
            }
    }

    // Call once for every bone in rig order, boxless ones included: the vertices name bones by rig
    // index, and entry n has to belong to bone n.
    void AddBone(const Matrix44& boneFromMesh) { m_binding.boneFromSkinMesh.push_back(boneFromMesh); }

    // Points the section at the vertices (call after the last box).
    void Finish()
    {
        // The streams hold raw addresses into m_vertices. A box added afterwards could reallocate
        // the vector and leave them dangling.
        SSkinSceneSection section;
        section.vertexCount = uint32_t(m_vertices.size());
        const uint8_t* base = reinterpret_cast<const uint8_t*>(m_vertices.data());
        const uint32_t stride = sizeof(SVertex);
        section.streams[SKIN_USAGE_POSITION] = {base + offsetof(SVertex, position), stride};
        section.streams[SKIN_USAGE_NORMAL] = {base + offsetof(SVertex, normal), stride};
        section.streams[SKIN_USAGE_TANGENT] = {base + offsetof(SVertex, tangent), stride};
        section.streams[SKIN_USAGE_BINORMAL] = {base + offsetof(SVertex, binormal), stride};
        section.streams[SKIN_USAGE_TEXCOORD] = {base + offsetof(SVertex, uv), stride};
        section.streams[SKIN_USAGE_BLENDWEIGHTS] = {base + offsetof(SVertex, weights), stride};
        section.streams[SKIN_USAGE_BLENDINDICES] = {base + offsetof(SVertex, bones), stride};
        SSkinSceneIndexBuffer buffer;
        buffer.indices = m_indices;
        buffer.triangleCount = uint32_t(m_indices.size() / 3);
        section.indexBuffers.push_back(buffer);
        section.material = &m_material;
        m_mesh.sections = {section};
    }

    const SSkinSceneNode* GetRootNode() const override { return &m_root; }
    const SSkinSceneNode* FindNode(const String& name) const override
    {
        // The mesh node is compared first, so a mesh that is itself named "root" is still found.
        // An unknown name gives null.
        return name == m_node.name ? &m_node : (name == m_root.name ? &m_root : nullptr);
    }
    uint32_t GetSkinBindingCount() const override { return 1; }
    const SSkinSceneBinding& GetSkinBinding(uint32_t) const override { return m_binding; }

private:
    SSkinSceneNode m_root;
    SSkinSceneNode m_node;
    SSkinSceneMesh m_mesh;
    SSkinSceneMaterial m_material;
    SSkinSceneBinding m_binding;
    std::vector<SVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

// Each bone's position in the reference pose (model space).
std::vector<anim::QsTransform> ModelPose(const anim::Skeleton& rig)
{
    // A single pass is enough only because a parent has a lower index than its children:
    // model[parent] must be complete when the child reads it. A negative parent marks a root,
    // whose local transform is already in model space.
    std::vector<anim::QsTransform> model(rig.GetBoneCount());
    for (uint32_t b = 0; b < rig.GetBoneCount(); ++b)
        model[b] = rig.parents[b] >= 0 ? anim::Multiply(model[size_t(rig.parents[b])], rig.referencePose[b])
                                       : rig.referencePose[b];
    return model;
}
} // namespace

bool BuildSkinnedBoxes(const anim::Skeleton& rig, const std::string& meshName, const std::string& materialName,
                       SSkinnedMeshFiles& out, std::string& error, const std::vector<bool>& drawn)
{
    // Bone indices are stored in one byte, here and in the vertices.
    if (rig.GetBoneCount() == 0 || rig.GetBoneCount() > 255)
    {
        error = "the rig must have 1 to 255 bones";
        return false;
    }
    if (!drawn.empty() && drawn.size() != rig.GetBoneCount())
    {
        error = "the drawn bones must name every bone of the rig";
        return false;
    }
    const std::vector<anim::QsTransform> model = ModelPose(rig);
    std::vector<SBoneBox> boxes;
    for (uint32_t b = 0; b < rig.GetBoneCount(); ++b)
    {
        if (!drawn.empty() && !drawn[b])
            continue;
        const kit::Vector4 from = model[b].translation;
        kit::Vector4 to = from;
        // Children come after their parent, so the search starts at b + 1. The lowest-numbered
        // child wins; other branches do not stretch the box. A child that is not drawn still sets
        // the end.
        for (uint32_t c = b + 1; c < rig.GetBoneCount(); ++c)
            if (rig.parents[c] == int16_t(b))
            {
                to = model[c].translation;
                break;
            }
        const float a[3] = {from.x, from.y, from.z}, z[3] = {to.x, to.y, to.z};
        SBoneBox& box = boxes.emplace_back();
        box.bone = uint8_t(b);
        for (int i = 0; i < 3; ++i)
        {
            // Sorting per axis keeps lo below hi when the child lies in a negative direction. A
            // bone at z 1.0 with its child at 1.3 spans 0.95 to 1.35; a leaf becomes a cube of
            // side 0.1.
            box.lo[i] = std::min(a[i], z[i]) - kHalfWidth;
            box.hi[i] = std::max(a[i], z[i]) + kHalfWidth;
        }
    }
    return BuildSkinnedBoxList(rig, meshName, materialName, boxes, out, error);
}

bool BuildSkinnedBoxList(const anim::Skeleton& rig, const std::string& meshName, const std::string& materialName,
                         const std::vector<SBoneBox>& boxes, SSkinnedMeshFiles& out, std::string& error)
{
    if (rig.GetBoneCount() == 0 || rig.GetBoneCount() > 255)
    {
        error = "the rig must have 1 to 255 bones";
        return false;
    }
    CBoxScene scene(meshName, materialName);
    for (const SBoneBox& box : boxes)
    {
        if (box.bone >= rig.GetBoneCount())
        {
            error = "a box follows bone " + std::to_string(box.bone) + ", which the rig lacks";
            return false;
        }
        scene.AddBox(box.lo, box.hi, box.bone);
    }
    // The bind transforms: bone from mesh space, the inverse of each bone's
    // reference model transform.
    for (const anim::QsTransform& bone : ModelPose(rig))
        scene.AddBone(HkQsTransformToMatrix(anim::Inverse(bone)));
    scene.Finish();
    SGeometryDescription description;
    CSkinnedMeshData data;
    if (!CSkinnedMeshConverter::BuildFromScene(&scene, description, data))
    {
        error = "the skinned mesh conversion refused the boxes";
        return false;
    }
    CSkinnedMeshConverter::BuildAdjacency(description, data);
    CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);
    // Only reached once the conversion has succeeded, so out keeps its earlier contents on every
    // failure.
    out.description = data.WriteDescription(description);
    out.vertices = data.WriteVertexData();
    out.decals = data.WriteDecalData(description);
    return true;
}
