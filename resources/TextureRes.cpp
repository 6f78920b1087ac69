/*
 * Resolves a texture's name to an image source, asks the renderer to prepare it and, for
 * animations, redirects its handle to the frame to show. The constructor settles the kind, Load
 * sorts the name into profile picture, in-memory picture or indexed file, and CreateGPU branches
 * on those results, so it has to follow Load. An animation's description is read only in
 * CreateGPU; the frame references gathered there go back in ReleaseGPU. Size and format queries
 * read the renderer's record.
 */
#include "resources/TextureRes.h"

#include "core/CrtRandom.h"
#include "core/StringOps.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextFiles.h"
#include "resources/RenderServices.h"
#include "resources/RendererResourceNames.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Only the last path element is compared; any other name, and an empty path, leaves the kind
// ordinary.
CTextureRes::CTextureRes(const CPath& path) : CRenderingRes(path)
{
    if (!path.IsEmpty())
    {
        const String& last = path[path.GetCount() - 1];
        if (last == RenderTargetNames.Of(ERenderTargetName::AnimatixTarget))
            m_kind = TEXTURE_KIND_ANIMATIX_TARGET;
        else if (last == RenderTargetNames.Of(ERenderTargetName::AnimatixText))
            m_kind = TEXTURE_KIND_ANIMATIX_TEXT;
    }
}

CTextureRes::~CTextureRes() = default;

bool CTextureRes::Load()
{
    if (m_kind != TEXTURE_KIND_ORDINARY)
        return true;
    const CPath& path = GetPath();
    if (!path.IsEmpty() && std::strstr(path[path.GetCount() - 1].GetText(), ".profile"))
    {
        // The number alone makes the result 1, so "76.profile" gives 76. An id of -1 fails the
        // load because -1 marks a texture without a profile.
        long long id = -1;
        if (std::sscanf(GetPathText().GetText(), "%lld.profile", &id) != 1)
            return false;
        m_profileId = id;
        return m_profileId != -1;
    }
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    if (!fileSystem)
        return false;
    const String found = fileSystem->FindInFileIndex(kTextureFileIndex, GetPathText());
    if (found.IsEmpty())
    {
        // A picture in memory: the file system knows the name, yet no file
        // on disk or in an archive has it (no size).
        const String name = GetPathText();
        m_inMemory = !name.IsEmpty() && fileSystem->FileExists(name) && fileSystem->GetFileSize(name) < 0;
        return m_inMemory;
    }
    if (!fileSystem->FileExists(found))
        return false;
    // The name the index returned is tested, not the one asked for.
    m_animated = std::strstr(found.GetText(), ".anim") != nullptr;
    return true;
}

void CTextureRes::CreateGPU()
{
    const SResourceServices& services = GetResourceServices();
    if (!services.renderer)
        return;
    const String name = GetPathText();
    if (m_kind != TEXTURE_KIND_ORDINARY || m_profileId != -1)
    {
        // An animation target arrives here with id -1, which the cast turns into the largest
        // 64-bit value.
        services.renderer->PrepareTexture(*this, name, uint64_t(m_profileId), m_animated ? 1 : 0, name);
        m_prepared = true;
        return;
    }
    if (m_inMemory)
    {
        services.renderer->PrepareTexture(*this, name, kTextureLoadFromFile, 0, name);
        m_prepared = true;
        return;
    }
    if (!services.fileSystem)
        return;
    // Load keeps no file name, so the index is asked again. An empty answer leaves m_prepared
    // false, and ReleaseGPU then queues nothing.
    const String found = services.fileSystem->FindInFileIndex(kTextureFileIndex, name);
    if (found.IsEmpty())
        return;
    // The frames have to be read before the call below, whose animated argument follows from their
    // count: a description that yields no frame is passed as 0.
    if (m_animated)
        ReadAnimFile(found);
    services.renderer->PrepareTexture(*this, found, kTextureLoadFromFile, m_frameCount > 0 ? 1 : 0, name);
    m_prepared = true;
}

void CTextureRes::ReadAnimFile(const String& fileName)
{
    const SResourceServices& services = GetResourceServices();
    TDynArray<SIniSection> sections;
    if (!services.fileSystem || !LoadIniFile(*services.fileSystem, fileName, sections))
        return;
    for (const SIniSection& section : sections)
    {
        if (section.name != String("Main"))
            continue;
        for (const auto& pair : section.values)
        {
            const String& key = pair.key;
            const String& value = pair.value;
            if (key == String("Frames"))
            {
                // The names sit between two enclosing characters.
                const String inner = value.Mid(1, value.Length() - 2);
                TDynArray<String> names;
                SplitString(inner, String(" "), names);
                // A repeated Frames key, or another CreateGPU, starts from an empty list instead
                // of appending to the old one.
                DropFrames();
                if (!services.textures)
                    continue;
                // A frame naming a texture still loading (this one, or one
                // that names it back) comes back null and is left out.
                for (const String& frameName : names)
                {
                    if (CTextureRes* frame = services.textures->GetByName(frameName))
                        m_frames.PushBack(frame);
                }
                // Counts the frames found, not the names listed, so Update wraps within m_frames.
                m_frameCount = uint16_t(m_frames.Count());
            }
            else if (key == String("Speed"))
            {
                float speed = 0.0f;
                // "%f" also reads "nan", "inf" and out-of-range numbers (as
                // infinities); none of them is a frame rate, and a frame
                // number computed from one is not a number.
                if (std::sscanf(value.GetText(), "%f", &speed) == 1 && std::isfinite(speed))
                    m_speed = speed;
            }
            else if (key == String("Mode"))
            {
                unsigned mode = 0;
                if (std::sscanf(value.GetText(), "%u", &mode) == 1)
                    m_mode = mode;
            }
        }
    }
}

void CTextureRes::Update(float totalTime)
{
    if (m_frameCount == 0 || m_renderHandle == 0)
        return;
    // With 4 frames at speed 10, time 1.25 gives 12.5, wraps to 0.5 and shows frame 0.
    const double position = std::fmod(double(totalTime) * double(m_speed), double(m_frameCount));
    const int32_t frame = int32_t(position);
    uint32_t shown = uint32_t(frame);
    if (m_mode == ANIM_MODE_RANDOM)
    {
        // A new choice is drawn only when the frame number changes; otherwise the picture would
        // change on every call instead of holding for one frame's time.
        if (int16_t(frame) != m_lastFrame)
        {
            m_lastFrame = int16_t(frame);
            CCrtRandom* random = GetResourceServices().random;
            m_randomFrame = random ? uint16_t(random->RandomInt(0, m_frameCount - 1)) : 0;
        }
        shown = m_randomFrame;
    }
    // A negative frame number, huge once unsigned, and a random choice kept from a longer list
    // both fall back to frame 0. That entry exists, since a non-zero m_frameCount was taken from
    // this list.
    if (shown >= m_frames.Count())
        shown = 0;
    CTextureRes* frameTexture = m_frames[shown];
    const uint16_t payload[2] = {m_renderHandle, frameTexture ? frameTexture->GetRenderHandle() : uint16_t(0)};
    if (IRenderServices* renderer = GetResourceServices().renderer)
        renderer->SendCommand(RENDER_COMMAND_TEXTURE_REMAP, payload, sizeof(payload));
}

void CTextureRes::ReleaseGPU()
{
    // Without a renderer the flag is still cleared and the frames still go back, so a second call
    // finds nothing left to release.
    IRenderServices* renderer = GetResourceServices().renderer;
    if (renderer && m_prepared)
        renderer->QueueTextureRelease(m_renderHandle);
    m_prepared = false;
    DropFrames();
}

void CTextureRes::DropFrames()
{
    // The list is emptied before the first Release, so whatever a release sets off finds no frames
    // here and cannot give one back twice.
    TDynArray<CTextureRes*> frames;
    std::swap(frames, m_frames);
    m_frameCount = 0;
    for (CTextureRes* frame : frames)
        if (frame)
            frame->Release();
}

uint32_t CTextureRes::GetWidth() const
{
    IRenderServices* renderer = GetResourceServices().renderer;
    return renderer ? renderer->GetTextureRecord(m_renderHandle).width : 0;
}

uint32_t CTextureRes::GetHeight() const
{
    IRenderServices* renderer = GetResourceServices().renderer;
    return renderer ? renderer->GetTextureRecord(m_renderHandle).height : 0;
}

uint8_t CTextureRes::GetTextureKind() const
{
    IRenderServices* renderer = GetResourceServices().renderer;
    return renderer ? renderer->GetTextureRecord(m_renderHandle).kind : 0;
}

bool CTextureRes::HasFormatClassFive() const
{
    IRenderServices* renderer = GetResourceServices().renderer;
    return renderer && renderer->GetTextureRecord(m_renderHandle).formatClass == 5;
}
