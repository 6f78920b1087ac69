/*
 * Stands in for a renderer in tests by keeping tables of shader, texture, geometry and constant
 * buffer records, where a handle is the index into its table. Creating calls claim a record
 * through shared allocation code or, for constant buffers, a search of their own, and a log line
 * is added for the test to read back. Queued releases change nothing until PlayReleases runs, so a
 * test decides when handles become free. Commands are built in three steps, begin, write and end,
 * with the lock held from the first to the last.
 */
#include "support/FakeRenderer.h"

#include "resources/RenderingRes.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderReflection.h"

#include <cstring>

namespace
{
// Handles are numbered separately in each table, so a queued release needs its kind next to the
// handle: texture 3 and shader 3 are different records.
enum : uint32_t
{
    RELEASE_TEXTURE = 1,
    RELEASE_CONSTANT_BUFFER = 2,
    RELEASE_GEOMETRY = 3,
    RELEASE_SHADER = 4,
};

} // namespace

// With one record already in each table, the first appended record gets index 1, which leaves 0
// free to mean "no handle".
CFakeRenderer::CFakeRenderer()
{
    // Record 0 of every table is the "none" record and never handed out.
    m_shaders.resize(1);
    m_textures.resize(1);
    m_geometry.resize(1);
    m_constantBuffers.resize(1);
    // Texture 0 shows the black default texture.
    m_textures[0].info = STextureRecordInfo{1, 1, 2, 0};
}

// Takes no lock itself; the methods that call it already hold the mutex, which keeps a log line in
// step with the change it reports.
void CFakeRenderer::Log(std::string line)
{
    m_log.push_back(std::move(line));
}

// Picks a record for a resource that may already have a handle. A handle whose record is free gets
// the same record back; one whose record is still in use moves to another free record, or to a new
// one if none is free. The caller must hold the lock and store the returned handle in the
// resource.
template <class Record>
uint16_t CFakeRenderer::Allocate(std::vector<Record>& table, uint16_t current, bool takeLast) const
{
    // With handle 0 and reuse switched off this search is skipped, so the record is appended and
    // handles follow the order of the calls.
    if ((current != 0 && current < table.size() && table[current].allocated) || (current == 0 && m_reuseFreeRecords))
    {
        current = 0;
        for (size_t i = 1; i < table.size(); ++i)
        {
            if (!table[i].allocated)
            {
                current = uint16_t(i);
                // Without the break the loop runs on and the highest free index wins. With record
                // 1 in use and 2 and 3 free, a resource holding 1 gets 3 when takeLast is set and
                // 2 when it is not.
                if (!takeLast)
                    break;
            }
        }
    }
    // Reached with 0 when the search found nothing or did not run, and with a handle past the
    // table's end; both append a record.
    if (current == 0 || current >= table.size())
    {
        table.emplace_back();
        current = uint16_t(table.size() - 1);
    }
    // Resets what the previous owner left, such as code, reflection, loaded flag or state, so set
    // those up after the create or prepare call, not before.
    table[current] = Record();
    table[current].allocated = true;
    return current;
}

// Copies both code blocks, so the caller's buffers need not outlive the call. The new record
// starts with default reflection, which LoadReflection then fills.
uint16_t CFakeRenderer::CreateShaderProgram(CRenderingRes& shader, const SShaderProgramCode& code)
{
    std::lock_guard lock(m_mutex);
    const uint16_t handle = Allocate(m_shaders, shader.GetRenderHandle(), true);
    shader.SetRenderHandle(handle);
    SShaderProgram& program = m_shaders[handle];
    program.vertexCode.assign(code.vertexCode, code.vertexCode + code.vertexSize);
    program.pixelCode.assign(code.pixelCode, code.pixelCode + code.pixelSize);
    Log("CreateShaderProgram " + std::to_string(handle) + " " + shader.GetPathText().GetText());
    return handle;
}

// The program stays allocated, and counted by GetLiveShaderCount, until PlayReleases handles the
// queue entry.
void CFakeRenderer::ReleaseShaderProgram(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    m_pendingReleases.emplace_back(RELEASE_SHADER, handle);
    Log("ReleaseShaderProgram " + std::to_string(handle));
}

// Unlike ReleaseShaderProgram this frees the record at once, without the queue. The code and
// reflection can still be read until the record is claimed again.
void CFakeRenderer::DestroyShaderProgram(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    if (handle < m_shaders.size())
        m_shaders[handle].allocated = false;
    Log("DestroyShaderProgram " + std::to_string(handle));
}

void CFakeRenderer::ClearTextureSlots(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    if (handle != 0 && handle < m_shaders.size())
    {
        // Only the slots: the constants of a program stay.
        SShaderRecord& record = m_shaders[handle].record;
        record.vertexSlot.used = false;
        for (SShaderTextureBinding& slot : record.pixelSlots)
            slot.used = false;
    }
    Log("ClearTextureSlots " + std::to_string(handle));
}

// The call is logged before the handle is checked, so a test also sees calls made with handle 0 or
// one out of range. Names are resolved through the shader cache's table when a cache is
// registered, otherwise null is passed.
void CFakeRenderer::LoadReflection(uint16_t handle, const uint8_t* block, uint32_t size, uint32_t stage)
{
    std::lock_guard lock(m_mutex);
    Log("LoadReflection " + std::to_string(handle) + " " + std::to_string(stage) + " " + std::to_string(size));
    if (handle == 0 || handle >= m_shaders.size())
        return;
    const CShaderCache* cache = GetResourceServices().shaderCache;
    ReadShaderReflection(block, size, stage, m_shaders[handle].record, cache ? &cache->GetNameTable() : nullptr);
}

// Returns null for handle 0 or one past the table, but does not check the allocated flag: a
// released program's record is still found.
const SShaderRecord* CFakeRenderer::GetShaderRecord(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    if (handle == 0 || handle >= m_shaders.size())
        return nullptr;
    return &m_shaders[handle].record;
}

// Claiming the record clears its loaded flag and its info, so a test calls SetTextureInfo and
// SetTextureLoaded after this.
uint16_t CFakeRenderer::PrepareTexture(CRenderingRes& texture, const String& fileName, uint64_t loadSource,
                                       uint8_t remapMark, const String& thumbnailKey)
{
    std::lock_guard lock(m_mutex);
    const uint16_t handle = Allocate(m_textures, texture.GetRenderHandle(), true);
    texture.SetRenderHandle(handle);
    STexture& record = m_textures[handle];
    record.fileName = fileName.GetText();
    record.loadSource = loadSource;
    record.remapMark = remapMark;
    record.thumbnailKey = thumbnailKey.GetText();
    Log("PrepareTexture " + std::to_string(handle) + " " + record.fileName + " " + std::to_string(remapMark));
    return handle;
}

void CFakeRenderer::QueueTextureRelease(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    m_pendingReleases.emplace_back(RELEASE_TEXTURE, handle);
    Log("QueueTextureRelease " + std::to_string(handle));
}

bool CFakeRenderer::IsTextureLoaded(const CRenderingRes& texture)
{
    std::lock_guard lock(m_mutex);
    const uint16_t handle = texture.GetRenderHandle();
    return handle != 0 && handle < m_textures.size() && m_textures[handle].loaded;
}

// Handle 0 is accepted here and gives the info of the default texture; a handle past the table
// gives a default-constructed info.
STextureRecordInfo CFakeRenderer::GetTextureRecord(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    return handle < m_textures.size() ? m_textures[handle].info : STextureRecordInfo();
}

// Leaves the mutex locked on return, so payloads from different threads cannot mix. EndCommand
// must follow on the same thread, or the other callers wait forever.
void CFakeRenderer::BeginCommand(uint32_t id, uint32_t size)
{
    m_mutex.lock();
    m_commandOpen = true;
    m_commandSize = size;
    m_commands.push_back({id, {}});
}

// Locks again on the thread that already holds the mutex, which works because it is recursive.
// Bytes are appended to the newest command, so one payload may arrive in several writes.
void CFakeRenderer::WriteCommandData(const void* bytes, uint32_t size)
{
    std::lock_guard lock(m_mutex);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    m_commands.back().payload.insert(m_commands.back().payload.end(), data, data + size);
}

// Compares the bytes received with the size given to BeginCommand. Command 16 announced with 4
// bytes logs "Command 16 4" when all arrive, and "Command 16 2 size-mismatch" after only 2.
void CFakeRenderer::EndCommand()
{
    SCommand& command = m_commands.back();
    Log("Command " + std::to_string(command.id) + " " + std::to_string(command.payload.size()) +
        (command.payload.size() == m_commandSize ? "" : " size-mismatch"));
    // The first two bytes are the buffer's handle, and the contents start at byte 6. A 22-byte
    // payload thus leaves 16 bytes in the buffer, replacing the old contents and their length.
    if (command.id == RENDER_COMMAND_CONSTANT_DATA && command.payload.size() >= 6)
    {
        uint16_t handle = 0;
        std::memcpy(&handle, command.payload.data(), 2);
        if (handle < m_constantBuffers.size())
            m_constantBuffers[handle].second.assign(command.payload.begin() + 6, command.payload.end());
    }
    m_commandOpen = false;
    m_mutex.unlock();
}

// Takes the lowest free buffer whatever SetReuseFreeRecords says, and appends one if none is free.
// The contents start as zeros.
uint16_t CFakeRenderer::CreateConstantBuffer(uint32_t size)
{
    std::lock_guard lock(m_mutex);
    uint16_t handle = 0;
    for (size_t i = 1; i < m_constantBuffers.size() && handle == 0; ++i)
        if (!m_constantBuffers[i].first)
            handle = uint16_t(i);
    if (handle == 0)
    {
        m_constantBuffers.emplace_back();
        handle = uint16_t(m_constantBuffers.size() - 1);
    }
    m_constantBuffers[handle] = {true, std::vector<uint8_t>(size)};
    Log("CreateConstantBuffer " + std::to_string(handle) + " " + std::to_string(size));
    return handle;
}

void CFakeRenderer::ReleaseConstantBuffer(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    m_pendingReleases.emplace_back(RELEASE_CONSTANT_BUFFER, handle);
    Log("ReleaseConstantBuffer " + std::to_string(handle));
}

uint16_t CFakeRenderer::PrepareStreamedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexFormat,
                                                uint32_t vertexCount, uint32_t indexCount)
{
    std::lock_guard lock(m_mutex);
    const uint16_t handle = Allocate(m_geometry, mesh.GetRenderHandle(), false);
    mesh.SetRenderHandle(handle);
    SGeometry& record = m_geometry[handle];
    record.fileName = fileName.GetText();
    record.vertexFormat = vertexFormat;
    // An unknown format counts as 0 bytes, which keeps the stride table from being read past its
    // end.
    record.vertexBytes = vertexFormat < kVertexFormatCount ? kVertexFormatStrides[vertexFormat] * vertexCount : 0;
    // Two bytes per index: 300 indices give 600 bytes.
    record.indexBytes = 2 * indexCount;
    Log("PrepareStreamedGeometry " + std::to_string(handle) + " " + record.fileName);
    return handle;
}

// Differs from PrepareStreamedGeometry in that the format and the vertex stride are fixed, not
// chosen by the caller.
uint16_t CFakeRenderer::PrepareStreamedSkinnedGeometry(CRenderingRes& mesh, const String& fileName,
                                                       uint32_t vertexCount, uint32_t indexCount)
{
    std::lock_guard lock(m_mutex);
    const uint16_t handle = Allocate(m_geometry, mesh.GetRenderHandle(), false);
    mesh.SetRenderHandle(handle);
    SGeometry& record = m_geometry[handle];
    record.fileName = fileName.GetText();
    record.vertexFormat = 2;
    record.vertexBytes = kSkinnedVertexStride * vertexCount;
    record.indexBytes = 2 * indexCount;
    Log("PrepareStreamedSkinnedGeometry " + std::to_string(handle) + " " + record.fileName);
    return handle;
}

void CFakeRenderer::ReleaseGeometryBuffer(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    m_pendingReleases.emplace_back(RELEASE_GEOMETRY, handle);
    Log("ReleaseGeometryBuffer " + std::to_string(handle));
}

uint32_t CFakeRenderer::GetGeometryState(uint16_t handle)
{
    std::lock_guard lock(m_mutex);
    return handle < m_geometry.size() ? m_geometry[handle].state : 0;
}

void CFakeRenderer::SetReuseFreeRecords(bool reuse)
{
    std::lock_guard lock(m_mutex);
    m_reuseFreeRecords = reuse;
}

// Clears the allocated flags only; the data stays readable until a record is claimed again. A
// handle queued twice has its flag cleared twice, with no further effect.
void CFakeRenderer::PlayReleases()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [kind, handle] : m_pendingReleases)
    {
        if (kind == RELEASE_TEXTURE && handle < m_textures.size())
            m_textures[handle].allocated = false;
        else if (kind == RELEASE_SHADER && handle < m_shaders.size())
            m_shaders[handle].allocated = false;
        else if (kind == RELEASE_GEOMETRY && handle < m_geometry.size())
            m_geometry[handle].allocated = false;
        else if (kind == RELEASE_CONSTANT_BUFFER && handle < m_constantBuffers.size())
            m_constantBuffers[handle].first = false;
    }
    m_pendingReleases.clear();
}

// Handle 0 is allowed, so a test can also change what the default texture reports.
void CFakeRenderer::SetTextureInfo(uint16_t handle, const STextureRecordInfo& info)
{
    std::lock_guard lock(m_mutex);
    if (handle < m_textures.size())
        m_textures[handle].info = info;
}

void CFakeRenderer::SetTextureLoaded(uint16_t handle, bool loaded)
{
    std::lock_guard lock(m_mutex);
    if (handle < m_textures.size())
        m_textures[handle].loaded = loaded;
}

void CFakeRenderer::SetGeometryState(uint16_t handle, uint32_t state)
{
    std::lock_guard lock(m_mutex);
    if (handle < m_geometry.size())
        m_geometry[handle].state = state;
}

std::vector<std::string> CFakeRenderer::GetLog() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

// Matches the start of the line, so "CreateShaderProgram 1" also counts handle 12; add a trailing
// space to count handle 1 alone.
uint32_t CFakeRenderer::CountCalls(const std::string& prefix) const
{
    std::lock_guard lock(m_mutex);
    uint32_t count = 0;
    for (const std::string& line : m_log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

std::vector<CFakeRenderer::SCommand> CFakeRenderer::GetCommands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

// Forgets log lines and commands but leaves records and queued releases as they are, so a test can
// clear the setup calls and check what follows.
void CFakeRenderer::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_commands.clear();
}

CFakeRenderer::SShaderProgram CFakeRenderer::GetShaderProgram(uint16_t handle) const
{
    std::lock_guard lock(m_mutex);
    return handle < m_shaders.size() ? m_shaders[handle] : SShaderProgram();
}

CFakeRenderer::STexture CFakeRenderer::GetTexture(uint16_t handle) const
{
    std::lock_guard lock(m_mutex);
    return handle < m_textures.size() ? m_textures[handle] : STexture();
}

CFakeRenderer::SGeometry CFakeRenderer::GetGeometry(uint16_t handle) const
{
    std::lock_guard lock(m_mutex);
    return handle < m_geometry.size() ? m_geometry[handle] : SGeometry();
}

std::vector<uint8_t> CFakeRenderer::GetConstantBuffer(uint16_t handle) const
{
    std::lock_guard lock(m_mutex);
    return handle < m_constantBuffers.size() ? m_constantBuffers[handle].second : std::vector<uint8_t>();
}

// Starts at 1 to skip the "none" record. Programs whose release is queued but not yet played still
// count.
uint32_t CFakeRenderer::GetLiveShaderCount() const
{
    std::lock_guard lock(m_mutex);
    uint32_t count = 0;
    for (size_t i = 1; i < m_shaders.size(); ++i)
        count += m_shaders[i].allocated ? 1 : 0;
    return count;
}

uint32_t CFakeRenderer::GetLiveTextureCount() const
{
    std::lock_guard lock(m_mutex);
    uint32_t count = 0;
    for (size_t i = 1; i < m_textures.size(); ++i)
        count += m_textures[i].allocated ? 1 : 0;
    return count;
}
