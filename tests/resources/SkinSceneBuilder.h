/*
 * Lets a test assemble a skinned scene in memory and hand it to the conversion through
 * ISkinSceneSource. AddMesh, AddSection and AddIndexBuffer build the geometry from the outside in,
 * while AddBinding and AddPointNode add bones and bare nodes. The scene's structures refer to one
 * another by raw pointer, and the builder owns what they point to, so it must outlive their use.
 * At makes the simplest vertex for such a section.
 */
#pragma once

// A synthetic authored scene for the skinned-mesh conversion tests: nodes,
// meshes and skin bindings built in code, with interleaved float streams.

#include "resources/SkinSceneSource.h"

#include <deque>
#include <memory>
#include <vector>

class CSkinSceneBuilder : public ISkinSceneSource
{
public:
    // One interleaved vertex: position, normal, tangent, binormal, uv, weights, bones.
    struct SVertex
    {
        // The stream offsets are taken from this layout: 14 floats and 8 bytes give a stride of
        // 64, with the weights at 56 and the bones at 60. The default weights put the full 255 on
        // the first bone.
        float position[3] = {};
        float normal[3] = {0, 0, 1};
        float tangent[3] = {1, 0, 0};
        float binormal[3] = {0, 1, 0};
        float uv[2] = {};
        uint8_t weights[4] = {255, 0, 0, 0};
        uint8_t bones[4] = {};
    };

    CSkinSceneBuilder() { m_root.name = String("root"); }

    SSkinSceneMesh& AddMesh(const char* nodeName)
    {
        m_meshes.emplace_back();
        m_nodes.emplace_back();
        SSkinSceneNode& node = m_nodes.back();
        node.name = String(nodeName);
        // The node keeps the mesh's address, which holds because adding at the end of a deque does
        // not move its elements.
        node.mesh = &m_meshes.back();
        m_root.children.push_back(&node);
        return m_meshes.back();
    }

    SSkinSceneSection& AddSection(SSkinSceneMesh& mesh, std::vector<SVertex> vertices, bool withBinormal = true)
    {
        // The block gets its own heap allocation, so the streams' pointers stay valid when
        // m_vertexBlocks grows.
        m_vertexBlocks.push_back(std::make_unique<std::vector<SVertex>>(std::move(vertices)));
        const std::vector<SVertex>& block = *m_vertexBlocks.back();
        mesh.sections.emplace_back();
        SSkinSceneSection& section = mesh.sections.back();
        section.vertexCount = static_cast<uint32_t>(block.size());
        const uint8_t* base = reinterpret_cast<const uint8_t*>(block.data());
        uint32_t stride = sizeof(SVertex);
        section.streams[SKIN_USAGE_POSITION] = {base + offsetof(SVertex, position), stride};
        section.streams[SKIN_USAGE_NORMAL] = {base + offsetof(SVertex, normal), stride};
        section.streams[SKIN_USAGE_TANGENT] = {base + offsetof(SVertex, tangent), stride};
        // Without it the stream stays as a new section has it, which lets a test convert a mesh
        // that brings no binormals.
        if (withBinormal)
            section.streams[SKIN_USAGE_BINORMAL] = {base + offsetof(SVertex, binormal), stride};
        section.streams[SKIN_USAGE_TEXCOORD] = {base + offsetof(SVertex, uv), stride};
        section.streams[SKIN_USAGE_BLENDWEIGHTS] = {base + offsetof(SVertex, weights), stride};
        section.streams[SKIN_USAGE_BLENDINDICES] = {base + offsetof(SVertex, bones), stride};
        return section;
    }

    static void AddIndexBuffer(SSkinSceneSection& section, std::vector<uint16_t> indices, uint32_t vertexBase = 0)
    {
        SSkinSceneIndexBuffer buffer;
        // Must be read before the move below empties the vector. The division drops an incomplete
        // triangle: 7 indices count as 2 triangles, though all 7 are stored.
        buffer.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        buffer.indices = std::move(indices);
        // Only recorded; the indices are not shifted by it here.
        buffer.vertexBaseOffset = vertexBase;
        section.indexBuffers.push_back(std::move(buffer));
    }

    // The material is owned here but attached to nothing; the caller links it through the returned
    // reference, which later additions leave valid.
    SSkinSceneMaterial& AddMaterial(const char* name)
    {
        m_materials.emplace_back();
        m_materials.back().name = String(name);
        return m_materials.back();
    }

    void AddBinding(const SSkinSceneMesh& mesh, uint32_t bones, float scale = 1.0f)
    {
        SSkinSceneBinding binding;
        // Only the address is kept, so pass the mesh that AddMesh returned, not a copy.
        binding.mesh = &mesh;
        for (uint32_t b = 0; b < bones; ++b)
        {
            Matrix44 m;
            // Bones differ only in their x translation, held in the fourth row: with a scale of 2,
            // bones 0, 1 and 2 get 0, 2 and 4. A mixed-up bone thus shows in the result.
            m.m[3][0] = static_cast<float>(b) * scale;
            binding.boneFromSkinMesh.push_back(m);
        }
        m_bindings.push_back(binding);
    }

    void AddPointNode(const char* name, float x, float y, float z)
    {
        m_nodes.emplace_back();
        SSkinSceneNode& node = m_nodes.back();
        node.name = String(name);
        Matrix44 m;
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        // The position is given as a single key frame, and no mesh is set.
        node.keyFrames.push_back(m);
        m_root.children.push_back(&node);
    }

    const SSkinSceneNode* GetRootNode() const override { return &m_root; }
    const SSkinSceneNode* FindNode(const String& name) const override
    {
        // Searches in order of addition, so the first of several nodes with one name is found. The
        // root is not in m_nodes and cannot be found by its name.
        for (const SSkinSceneNode& node : m_nodes)
            if (node.name == name)
                return &node;
        return nullptr;
    }
    uint32_t GetSkinBindingCount() const override { return static_cast<uint32_t>(m_bindings.size()); }
    // The index is not checked and must be below the count. The reference may dangle after another
    // AddBinding, as the bindings are in a vector.
    const SSkinSceneBinding& GetSkinBinding(uint32_t index) const override { return m_bindings[index]; }

private:
    SSkinSceneNode m_root;
    // Deques, unlike vectors, keep the addresses of nodes, meshes and materials stable while more
    // are added.
    std::deque<SSkinSceneNode> m_nodes;
    std::deque<SSkinSceneMesh> m_meshes;
    std::deque<SSkinSceneMaterial> m_materials;
    std::vector<std::unique_ptr<std::vector<SVertex>>> m_vertexBlocks;
    std::vector<SSkinSceneBinding> m_bindings;
};

namespace resources_test
{
// A vertex at a point, wholly weighted to one bone; its other streams keep
// their defaults.
inline CSkinSceneBuilder::SVertex At(float x, float y, float z, uint8_t bone = 0)
{
    CSkinSceneBuilder::SVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    // Only the first bone index is set; it goes with the default first weight of 255.
    v.bones[0] = bone;
    return v;
}
} // namespace resources_test
