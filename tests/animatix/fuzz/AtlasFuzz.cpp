// Arbitrary bytes as an atlas description in both formats: every entry
// that loads has a positive size in texture coordinates and is found again.
#include "animatix/AnimatixAtlas.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// One texture of 64 x 32 texels for every name.
class CFuzzTextures : public IAnimatixTextures
{
public:
    CTextureRes* Acquire(const String&) override { return reinterpret_cast<CTextureRes*>(&m_texture); }
    Vec2 GetSize(CTextureRes*) override { return Vec2(64.0f, 32.0f); }
    void Release(CTextureRes*) override {}

private:
    int m_texture = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextures textures;
    const String text(std::string(reinterpret_cast<const char*>(data), size).c_str());
    for (const char* name : {"fuzz.tai", "fuzz.hat"})
    {
        Ptr<CAnimatixAtlas> atlas(new CAnimatixAtlas());
        atlas->LoadText(String(name), text, &textures);
        for (auto entry = atlas->m_entries.begin(); entry != atlas->m_entries.end(); ++entry)
        {
            CTextureRect rect;
            if (!atlas->FindEntry(entry->key, rect) || !rect.notOwned)
                __builtin_trap();
            // A size of 0 in the description becomes one texel.
            if (entry->value.m_uvSize.x == 0.0f || entry->value.m_uvSize.y == 0.0f)
                __builtin_trap();
        }
    }
    return 0;
}
