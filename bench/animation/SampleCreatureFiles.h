#pragma once
// The sample creature's rig as the animation benchmarks load it: an
// in-memory ".hkt" in the given file system, which becomes the resources'.

#include "filesystem/FileSystem.h"
#include "physics/asset/KitAssetFile.h"
#include "resources/ResourceServices.h"
#include "tools/animgen/SampleCreature.h"

#include <cstdlib>
#include <string>
#include <vector>

// The rig's path (without ".hkt"); aborts when the rig cannot be written
// (the benchmark would measure nothing).
inline String PutSampleCreatureRig(CFileSystem& files)
{
    GetResourceServices().fileSystem = &files;
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!WriteKitAssetBinary(MakeSampleCreatureRig(), bytes, reason))
        std::abort();
    const String path(SampleCreatureRigPath().c_str());
    files.CreateVirtualFile(CPath(path).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    return path;
}
