// Arbitrary bytes as "data\resource.cfg", then its values used as the
// renderer uses them: every path the file's own substrings make is given a
// class in range, and every class's mip offset is taken at each texture
// quality and mip cap the options can set.

#include <cstddef>
#include <cstdint>

#include "console/definitions/RendererVars.h"
#include "filesystem/FileSystem.h"
#include "resources/ResourceSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(String(CResourceSet::kConfigFile), data, uint32_t(size));
    CResourceSet set;
    set.ReadConfig(fileSystem);

    const TDynArray<STextureClass>& classes = set.GetTextureClasses();
    const int32_t count = int32_t(classes.Count());
    for (const STextureClass& textureClass : classes)
        for (const String& substring : textureClass.substrings)
        {
            const int32_t found = set.GetTextureClass(String("data\\textures\\") + substring + ".dds");
            if (found < 0 || (count > 0 && found >= count))
                __builtin_trap();
        }
    for (const int32_t quality : {-1, 0, 1, 2, 3, 4})
        for (const int32_t cap : {0, 1, 11})
        {
            r_texture_quality.SetInt(quality);
            r_mip_cap.SetInt(cap);
            for (int32_t index = -1; index <= count; ++index)
                set.GetMipOffset(index);
        }
    r_texture_quality.SetInt(-1);
    r_mip_cap.SetInt(0);
    return 0;
}
