#pragma once

// A recording renderer for tests: real handles (0 none, records reused by the
// renderer's allocation rules), payload bytes kept, and every call appended
// to a log line such as "CreateShaderProgram 1" or "Command 16 4". All
// methods lock, so threads may share one fake.

#include "resources/RenderServices.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CFakeRenderer : public IRenderServices
{
public:
    struct SShaderProgram
    {
        bool allocated = false;
        std::vector<uint8_t> vertexCode;
        std::vector<uint8_t> pixelCode;
        SShaderRecord record;
    };
    struct STexture
    {
        bool allocated = false;
        std::string fileName;
        uint64_t loadSource = 0;
        uint8_t remapMark = 0;
        std::string thumbnailKey;
        STextureRecordInfo info;
        bool loaded = false;
    };
    struct SGeometry
    {
        bool allocated = false;
        std::string fileName;
        uint32_t vertexFormat = 0;
        uint32_t vertexBytes = 0;
        uint32_t indexBytes = 0;
        uint32_t state = 0;
    };
    struct SCommand
    {
        uint32_t id = 0;
        std::vector<uint8_t> payload;
    };

    CFakeRenderer();

    uint16_t CreateShaderProgram(CRenderingRes& shader, const SShaderProgramCode& code) override;
    void ReleaseShaderProgram(uint16_t handle) override;
    void DestroyShaderProgram(uint16_t handle) override;
    void ClearTextureSlots(uint16_t handle) override;
    void LoadReflection(uint16_t handle, const uint8_t* block, uint32_t size, uint32_t stage) override;
    const SShaderRecord* GetShaderRecord(uint16_t handle) override;
    uint16_t PrepareTexture(CRenderingRes& texture, const String& fileName, uint64_t loadSource,
                            uint8_t remapMark, const String& thumbnailKey) override;
    void QueueTextureRelease(uint16_t handle) override;
    bool IsTextureLoaded(const CRenderingRes& texture) override;
    STextureRecordInfo GetTextureRecord(uint16_t handle) override;
    void BeginCommand(uint32_t id, uint32_t size) override;
    void WriteCommandData(const void* bytes, uint32_t size) override;
    void EndCommand() override;
    uint16_t CreateConstantBuffer(uint32_t size) override;
    void ReleaseConstantBuffer(uint16_t handle) override;
    uint16_t PrepareStreamedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexFormat,
                                     uint32_t vertexCount, uint32_t indexCount) override;
    uint16_t PrepareStreamedSkinnedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexCount,
                                            uint32_t indexCount) override;
    void ReleaseGeometryBuffer(uint16_t handle) override;
    uint32_t GetGeometryState(uint16_t handle) override;

    // Plays the queued releases: their records become free for reuse.
    void PlayReleases();
    // A resource without a handle takes the first free record instead of a
    // new one, so a long run of loads and releases (a fuzz target's) keeps
    // its tables and its handles bounded. Off: new records, handles in the
    // order of the calls.
    void SetReuseFreeRecords(bool reuse);
    // Test controls.
    void SetTextureInfo(uint16_t handle, const STextureRecordInfo& info);
    void SetTextureLoaded(uint16_t handle, bool loaded);
    void SetGeometryState(uint16_t handle, uint32_t state);

    // Snapshots (copies, safe while other threads call in).
    std::vector<std::string> GetLog() const;
    uint32_t CountCalls(const std::string& prefix) const;
    std::vector<SCommand> GetCommands() const;
    void ClearLog();
    SShaderProgram GetShaderProgram(uint16_t handle) const;
    STexture GetTexture(uint16_t handle) const;
    SGeometry GetGeometry(uint16_t handle) const;
    std::vector<uint8_t> GetConstantBuffer(uint16_t handle) const;
    uint32_t GetLiveShaderCount() const;
    uint32_t GetLiveTextureCount() const;

private:
    template <class Record>
    uint16_t Allocate(std::vector<Record>& table, uint16_t current, bool takeLast) const;
    void Log(std::string line);

    mutable std::recursive_mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<SShaderProgram> m_shaders;
    std::vector<STexture> m_textures;
    std::vector<SGeometry> m_geometry;
    std::vector<std::pair<bool, std::vector<uint8_t>>> m_constantBuffers;
    std::vector<SCommand> m_commands;
    std::vector<std::pair<uint32_t, uint16_t>> m_pendingReleases;
    bool m_reuseFreeRecords = false;
    bool m_commandOpen = false;
    uint32_t m_commandSize = 0;
};
