#pragma once

#include "core/DynArray.h"
#include "resources/RenderingRes.h"

// One texture: an ordinary file found through the texture file index, an
// animated ".anim" description whose frames are other textures, a player's
// profile picture ("<id>.profile"), one of the 2D animation targets
// ("#rtanimatixtarget", "#rtanimatixtext"), which have no file, or a picture
// held in memory: an in-memory file of exactly the texture's name that the
// index does not know and that no file on disk or in an archive shadows (a
// save's listed screenshot, raw 512 x 256 RGBA; the renderer reads it like a
// file and refuses content it cannot read). The renderer owns the image; the
// resource says which file, kind and frame.
class CTextureRes : public CRenderingRes
{
public:
    enum ETextureKind : uint32_t
    {
        TEXTURE_KIND_ANIMATIX_TARGET = 25,
        TEXTURE_KIND_ANIMATIX_TEXT = 26,
        TEXTURE_KIND_ORDINARY = 30,
    };
    enum EAnimMode : uint32_t
    {
        ANIM_MODE_IN_ORDER = 0,
        ANIM_MODE_RANDOM = 1,
    };

    // The file system's index of texture files (built at start-up over
    // kTextureExtensions) that names are looked up in. ".jpgimage" files
    // are the artbook's JPEG pictures (the loader reads images by signature).
    static constexpr uint32_t kTextureFileIndex = 0;
    static constexpr const char* kTextureExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", ".jpgimage", nullptr};

    explicit CTextureRes(const CPath& path);
    ~CTextureRes() override;

    bool Load() override;
    bool IsOutdated() override { return true; }
    // Writes render command 16 (animated handle, shown frame's handle) for
    // the frame at totalTime; nothing without frames or a handle.
    void Update(float totalTime) override;
    bool NeedsUpdate() override { return m_frameCount > 0; }
    // Leaves the record as the caller filled it.
    void GetInfo(SResourceInfo& info) override {}
    void CreateGPU() override;
    // Queues the image's release (when one was prepared) and gives back
    // every frame reference.
    void ReleaseGPU() override;
    // Gives back every frame reference and forgets the frames.
    void DropFrames();

    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint8_t GetTextureKind() const;
    bool HasFormatClassFive() const;

    uint32_t GetKind() const { return m_kind; }
    int64_t GetProfileId() const { return m_profileId; }
    bool IsAnimated() const { return m_animated; }
    bool IsInMemory() const { return m_inMemory; }
    uint16_t GetFrameCount() const { return m_frameCount; }
    CTextureRes* GetFrame(uint32_t index) const { return index < m_frames.Count() ? m_frames[index] : nullptr; }
    float GetSpeed() const { return m_speed; }
    uint32_t GetMode() const { return m_mode; }

private:
    void ReadAnimFile(const String& fileName);

    int64_t m_profileId = -1;
    TDynArray<CTextureRes*> m_frames;
    float m_speed = 1.0f;
    uint32_t m_mode = 0;
    uint16_t m_frameCount = 0;
    int16_t m_lastFrame = 0;
    uint16_t m_randomFrame = 0;
    uint32_t m_kind = TEXTURE_KIND_ORDINARY;
    bool m_animated = false;
    bool m_inMemory = false;
    // The renderer was asked for the image since the last release: only then
    // is there a record to give back (the kept handle may belong to another
    // texture by now).
    bool m_prepared = false;
};
