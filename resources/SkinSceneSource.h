#pragma once

// What the skinned-mesh conversion reads of an authored scene: nodes with
// names, attached meshes, children and key-frame matrices; meshes made of
// sections (one vertex buffer with streams by usage, 16-bit index buffers and
// a material with texture stages); skin bindings with their inverse bind
// poses. The records only point at data the source owns; a source keeps
// everything alive while a conversion runs.

#include "core/Matrix44.h"
#include "core/String.h"

#include <cstdint>
#include <vector>

// Vertex data usages, numbered by their bit.
enum ESkinSceneUsage : uint32_t
{
    SKIN_USAGE_POSITION = 0,       // three floats
    SKIN_USAGE_COLOR = 1,          // not read: the converted colour is always white
    SKIN_USAGE_NORMAL = 2,         // three floats
    SKIN_USAGE_TANGENT = 3,        // three floats
    SKIN_USAGE_BINORMAL = 4,       // three floats
    SKIN_USAGE_TEXCOORD = 5,       // two floats
    SKIN_USAGE_BLENDWEIGHTS = 6,   // four bytes
    SKIN_USAGE_BLENDINDICES = 7,   // four bytes
    SKIN_USAGE_COUNT = 8,
};

// Texture stage usage hints.
enum ESkinSceneTextureUsage : uint32_t
{
    SKIN_TEXTURE_DIFFUSE = 1,
    SKIN_TEXTURE_NORMAL = 4,
    SKIN_TEXTURE_SPECULAR = 6,
    SKIN_TEXTURE_EMISSIVE = 9,
};

struct SSkinSceneTextureStage
{
    uint32_t usage = 0;
    bool isFile = true;     // only file textures name a texture
    String fileName;
};

struct SSkinSceneMaterial
{
    String name;
    std::vector<SSkinSceneTextureStage> stages;
};

struct SSkinSceneStream
{
    const uint8_t* data = nullptr;   // null: the usage is absent
    uint32_t stride = 0;
};

struct SSkinSceneIndexBuffer
{
    std::vector<uint16_t> indices;
    uint32_t vertexBaseOffset = 0;
    uint32_t triangleCount = 0;
};

struct SSkinSceneSection
{
    uint32_t vertexCount = 0;
    SSkinSceneStream streams[SKIN_USAGE_COUNT];
    std::vector<SSkinSceneIndexBuffer> indexBuffers;
    const SSkinSceneMaterial* material = nullptr;
};

struct SSkinSceneMesh
{
    std::vector<SSkinSceneSection> sections;
};

struct SSkinSceneNode
{
    String name;
    const SSkinSceneMesh* mesh = nullptr;
    std::vector<const SSkinSceneNode*> children;
    std::vector<Matrix44> keyFrames;
};

struct SSkinSceneBinding
{
    const SSkinSceneMesh* mesh = nullptr;
    std::vector<Matrix44> boneFromSkinMesh;
};

class ISkinSceneSource
{
public:
    virtual ~ISkinSceneSource() = default;

    virtual const SSkinSceneNode* GetRootNode() const = 0;
    // The node of that name anywhere in the scene, or null.
    virtual const SSkinSceneNode* FindNode(const String& name) const = 0;
    virtual uint32_t GetSkinBindingCount() const = 0;
    // Index below GetSkinBindingCount.
    virtual const SSkinSceneBinding& GetSkinBinding(uint32_t index) const = 0;
};
