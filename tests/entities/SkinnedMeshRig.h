#pragma once
// Skinned meshes over the entity rig: a fake skeleton whose bone names and
// model matrices the test sets (and whose pose, when asked for, is a chain
// of those bones), a skinned mesh resource built in memory (chunks whose
// index ranges follow each other, one set, an inverse bind matrix per bone)
// and skinned-mesh services answering with them and a fake renderer.

#include "EntityRig.h"
#include "entities/EntitySkinnedMesh.h"
#include "platform/anim/Pose.h"
#include "platform/anim/Skeleton.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "support/FakeRenderer.h"
#include "world/AnimatedSkeleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFakeSkinSkeleton : public IAnimatedSkeleton
{
public:
    // withPose: the skeleton has a pose of a chain of its bones.
    CFakeSkinSkeleton(std::vector<std::string> names, bool withPose) : names(std::move(names))
    {
        matrices.assign(this->names.size(), Matrix44());
        if (withPose)
        {
            for (size_t b = 0; b < this->names.size(); ++b)
                rig.AddBone(this->names[b], int16_t(b) - 1);
            pose = std::make_unique<anim::Pose>(rig);
        }
    }
    void UpdateAttachmentTransforms() override { ++attachmentUpdates; }
    void Step(float dt) override { ++steps; }
    bool IsAnimating() override { return animating; }
    uint32_t GetBoneCount() const override { return uint32_t(names.size()); }
    const char* GetBoneName(uint32_t bone) const override { return bone < names.size() ? names[bone].c_str() : ""; }
    int32_t GetBoneIndex(const char* name) const override
    {
        for (size_t b = 0; b < names.size(); ++b)
            if (names[b] == name)
                return int32_t(b);
        return -1;
    }
    void GetModelSpaceMatrices(Matrix44* out, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = i < matrices.size() ? matrices[i] : Matrix44();
    }
    anim::Pose* GetPose() override { return pose.get(); }
    void CreateModelSpaceOverride(int32_t bone) override { ++overrides; }
    bool SetProcedureVec4(int32_t bone, const char* name, const Vec4& value) override
    {
        if (std::string(name) == "Translation")
            translations[bone] = Vec3(value.x, value.y, value.z);
        return true;
    }

    std::vector<std::string> names;
    std::vector<Matrix44> matrices;
    anim::Skeleton rig;
    std::unique_ptr<anim::Pose> pose;
    bool animating = false;
    int steps = 0;
    int attachmentUpdates = 0;
    int overrides = 0;
    std::map<int32_t, Vec3> translations;
};

// chunks chunks of 12 indices each, drawn in every pass with technique 9,
// the records' index ranges following each other, merge keys 7.
class CFixtureSkinnedMesh : public CAnimSkinnedMeshRes
{
public:
    CFixtureSkinnedMesh(uint32_t chunks, uint32_t bones) : CAnimSkinnedMeshRes(CPath(String("skinned/fixture")))
    {
        SGeometryDescription& d = m_description;
        for (uint32_t c = 0; c < chunks; ++c)
        {
            SGeometryChunk chunk;
            chunk.name = String(c % 2 == 0 ? "even" : "odd");
            chunk.triangleCount = 4;
            d.chunks.push_back(chunk);
        }
        d.chunkMaterials.resize(chunks);
        for (SChunkMaterial& m : d.chunkMaterials)
            m.inputs.params.push_back({Vec4(1.0f, 0.0f, 0.0f, 0.0f), 22});
        m_drawRecords.assign(chunks, SChunkDrawRecord());
        for (uint32_t c = 0; c < chunks; ++c)
        {
            SChunkDrawRecord& r = m_drawRecords[c];
            r.startIndex = 12 * c;
            r.indexCount = 12;
            r.drawValue = 5;
            for (int p = 0; p < 6; ++p)
            {
                r.passes[p].renderList = 9;
                r.passes[p].blendCode = 3;
                r.groupIds[p] = 7;
                r.shaders[0][p][0] = uint16_t(1000 + p);
                r.shaders[0][p][2] = uint16_t(1100 + p);
                r.shaders[1][p][0] = uint16_t(1200 + p);
            }
        }
        m_renderHandle = 42;
        AccessData().boneMatrices.assign(bones, Matrix44());
        AddRef(false);
    }
    std::vector<SChunkDrawRecord>& Records() { return m_drawRecords; }
    std::vector<Matrix44>& InverseBinds() { return AccessData().boneMatrices; }
    std::vector<Vec3>& BoundPoints() { return AccessData().boundingPoints; }
};

class CFakeSkinnedServices : public ISkinnedMeshServices
{
public:
    CAnimSkinnedMeshRes* GetSkinnedMesh(const String& path) override
    {
        auto found = meshes.find(path.GetText());
        if (found == meshes.end())
            return nullptr;
        found->second->AddRef(false);
        return found->second;
    }
    IRenderServices* GetRenderer() override { return withRenderer ? &renderer : nullptr; }

    std::map<std::string, CAnimSkinnedMeshRes*> meshes;
    CFakeRenderer renderer;
    bool withRenderer = true;
};

// Skeleton paths name their bones: "rig:a,b,c"; "bones:N" gives N bones
// "b0" ... (the pose made for paths starting with "posed").
struct SSkinnedRig : CEntityRig
{
    CFakeSkinnedServices services;
    std::vector<std::unique_ptr<CFixtureSkinnedMesh>> meshes;
    std::vector<CFakeSkinSkeleton*> skeletons;

    // curves: the world's curves manager (not owned; null: none).
    explicit SSkinnedRig(CCurvesManager* curves = nullptr) : CEntityRig(nullptr, curves)
    {
        context.SetSkinnedMeshServices(&services);
        fixture.animation.createSkeleton = [this](const String& path) -> std::unique_ptr<IAnimatedSkeleton> {
            std::string text = path.GetText();
            const bool posed = text.rfind("posed", 0) == 0;
            if (posed)
                text = text.substr(5);
            std::vector<std::string> names;
            if (text.rfind("bones:", 0) == 0)
                for (int b = 0; b < std::stoi(text.substr(6)); ++b)
                    names.push_back("b" + std::to_string(b));
            else if (text.rfind("rig:", 0) == 0)
                for (size_t at = 4; at <= text.size();)
                {
                    const size_t comma = std::min(text.find(',', at), text.size());
                    names.push_back(text.substr(at, comma - at));
                    at = comma + 1;
                }
            auto skeleton = std::make_unique<CFakeSkinSkeleton>(names, posed);
            skeletons.push_back(skeleton.get());
            return skeleton;
        };
    }
    ~SSkinnedRig()
    {
        world.reset();
        meshes.clear();
    }
    // A mesh resource under "mesh" with chunks chunks and bones inverse binds.
    CFixtureSkinnedMesh& MeshResource(uint32_t chunks, uint32_t bones)
    {
        meshes.push_back(std::make_unique<CFixtureSkinnedMesh>(chunks, bones));
        services.meshes["mesh"] = meshes.back().get();
        return *meshes.back();
    }
    // CreateMesh with the skeleton and, when a resource was made, "mesh".
    CEntitySkinnedMesh* Make(const char* skeleton, bool withMesh = true)
    {
        return CEntitySkinnedMesh::CreateMesh(*world, context, String(skeleton), String(withMesh ? "mesh" : ""),
                                              String(""), String(""));
    }
};
