/*
 * Turns a shader path into a GPU program from the shader cache and keeps count of paths the cache
 * lacks. Load only checks that the shader can exist; CreateGPU fetches both programs, splits them
 * and passes code and reflection to the renderer. m_gpuCreated ties creation to release, so
 * releasing twice or without a program does nothing. Missing paths gather in the manager under a
 * lock until they are reported.
 */
#include "resources/ShaderRes.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "resources/RenderServices.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderReflection.h"

#include <cstring>


CPath CShaderRes::MakePath(const String& name)
{
    CPath path;
    path.SetKeepCase(name.GetText());
    return path;
}

String CShaderRes::GetSourceFileName() const
{
    // Only the first component names the source: water\fog gives data/shaders/water.glsl.
    const String first = GetPath().IsEmpty() ? String() : GetPath()[0];
    return String::Format("%s%s%s", "data/shaders/", first.GetText(), CShaderCache::kSourceExtension);
}

bool CShaderRes::Load()
{
    const SResourceServices& services = GetResourceServices();
    if (services.shaderCache && services.shaderCache->HasShader(GetPath()))
        return true;
    // A source file is enough to succeed here, though CreateGPU uses cached programs only and
    // notes the path as missing when there are none.
    return services.fileSystem && services.fileSystem->FileExists(GetSourceFileName());
}

void CShaderRes::CreateGPU()
{
    const SResourceServices& services = GetResourceServices();
    if (!services.shaderCache || !services.renderer)
        return;
    CShaderCache::SShaderCode cached;
    if (!services.shaderCache->GetShader(GetPath(), cached))
    {
        if (services.shaders)
            services.shaders->NoteMissingKey(GetPath());
        return;
    }
    const uint8_t* vertexReflection = nullptr;
    const uint8_t* pixelReflection = nullptr;
    uint32_t vertexReflectionSize = 0;
    uint32_t pixelReflectionSize = 0;
    SShaderProgramCode code;
    // The split results point into the cache's pool, so they must be used before anything is added
    // to the cache.
    if (!SplitCachedProgram(cached.vertexCode, cached.vertexSize, vertexReflection, vertexReflectionSize,
                      code.vertexCode, code.vertexSize) ||
        !SplitCachedProgram(cached.pixelCode, cached.pixelSize, pixelReflection, pixelReflectionSize, code.pixelCode,
                      code.pixelSize))
        return;
    IRenderServices& renderer = *services.renderer;
    const uint16_t handle = renderer.CreateShaderProgram(*this, code);
    // Slots are cleared before the reflections are loaded, the vertex stage as 0 and the pixel
    // stage as 1.
    renderer.ClearTextureSlots(handle);
    renderer.LoadReflection(handle, vertexReflection, vertexReflectionSize, 0);
    renderer.LoadReflection(handle, pixelReflection, pixelReflectionSize, 1);
    // Set only at the end, so after each early return above the release methods have nothing to
    // do.
    m_gpuCreated = true;
    if (services.shaders)
        services.shaders->NoteProgramsCreated();
}

void CShaderRes::ReleaseGPU()
{
    if (!m_gpuCreated)
        return;
    if (IRenderServices* renderer = GetResourceServices().renderer)
        renderer->ReleaseShaderProgram(m_renderHandle);
    m_gpuCreated = false;
}

void CShaderRes::ReleaseGPUNow()
{
    // Opened before the flag is read and held until the method returns.
    CTransitionScope scope(*this);
    if (!m_gpuCreated)
        return;
    if (IRenderServices* renderer = GetResourceServices().renderer)
        renderer->DestroyShaderProgram(m_renderHandle);
    m_gpuCreated = false;
}

CShaderResManager::~CShaderResManager()
{
    ReportMissingKeys();
}

void CShaderResManager::NoteMissingKey(const CPath& path)
{
    std::lock_guard<std::mutex> lock(m_missingLock);
    // insert reports true only for a path not seen before, so repeated misses count once. The
    // first name is kept until a report clears it.
    if (m_missingKeys.insert(path).second && m_firstMissing.IsEmpty())
        m_firstMissing = path.ToString();
}

void CShaderResManager::ReportMissingKeys()
{
    std::lock_guard<std::mutex> lock(m_missingLock);
    // The set is never emptied; with 5 paths known and 3 reported, 2 are new. This way a path is
    // reported only once.
    const uint32_t missing = uint32_t(m_missingKeys.size()) - m_reportedMissing;
    if (missing == 0)
        return;
    ReportMessage("%u shader programs missing from the shader cache (first \"%s\"); what needs them draws nothing",
                  missing, m_firstMissing.GetText());
    m_reportedMissing = uint32_t(m_missingKeys.size());
    m_firstMissing = String();
}

uint32_t CShaderResManager::GetMissingKeyCount() const
{
    std::lock_guard<std::mutex> lock(m_missingLock);
    // Counts all missing paths so far, including those already reported.
    return uint32_t(m_missingKeys.size());
}

void CShaderResManager::ReleaseAllGPUNow()
{
    ForEachResource([](CShaderRes& shader) { shader.ReleaseGPUNow(); });
}

void CShaderResManager::RestoreAllGPU()
{
    ForEachResource([](CShaderRes& shader) { shader.RestoreGPU(); });
}
