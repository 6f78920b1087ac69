/*
 * Gathers the keys of the shaders the cache has to hold, from a table of listing functions and
 * from text lists in a folder. The table gives each function the same signature, so rows that read
 * the program's data and rows that need none go through one loop. The collector runs the table
 * first and the text lists second, and keeps a key only the first time it turns up.
 */
#include "tools/shadercache/ShaderKeyFamilies.h"

#include "animatix/AnimatixShaderKeys.h"
#include "render/device/RenderStatePresets.h"
#include "render/draw/LineRender.h"
#include "render/draw/ParticleRenderer.h"
#include "resources/ChunkPassPlan.h"
#include "resources/FontManager.h"
#include "resources/MaterialCache.h"
#include "resources/PassShaderKeys.h"
#include "resources/ReferenceMaterials.h"
#include "resources/ResourceSet.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace
{
// A table's listing function, which needs no data.
template <void (*List)(TDynArray<String>&)>
void FromCode(CFileSystem&, TDynArray<String>& keys)
{
    List(keys);
}

// The shader paths of the materials of the program's material cache.
void MaterialShaderPaths(CFileSystem& programData, TDynArray<String>& keys)
{
    CMaterialCache materials(programData);
    materials.Load();
    CChunkPassPlanner::ListShaderPaths(materials, keys);
}
} // namespace

const std::vector<SShaderKeyFamily>& GetShaderKeyFamilies()
{
    // The order of the rows matters: a key that two families list takes its vertexOnly flag from
    // the earlier row.
    static const std::vector<SShaderKeyFamily> families = {
        {"input layouts", &FromCode<&ListInputLayoutKeys>, true},
        {"resource set", &FromCode<&CResourceSet::ListShaderNames>, false},
        {"fonts", &FromCode<&CFontManager::ListShaderNames>, false},
        {"line and decal tables", &FromCode<&ListPassShaderKeys>, false},
        {"primitive drawer", &FromCode<&CLineRender::ListShaderNames>, false},
        {"particle sprites", &FromCode<&CParticleRenderer::ListShaderNames>, false},
        {"2D animation", &FromCode<&ListAnimatixShaderKeys>, false},
        {"materials", &MaterialShaderPaths, false},
        {"reference materials", &FromCode<&ListReferenceShaderPaths>, false},
    };
    return families;
}

bool CollectShaderKeys(const std::filesystem::path& keysFolder, CFileSystem& programData,
                       std::vector<SShaderKey>& keys, std::string& error)
{
    keys.clear();
    std::set<std::string> seen;
    auto add = [&keys, &seen](const std::string& key, bool vertexOnly) {
        // insert reports whether the key is new, so keys stay in the order they were first met and
        // a later duplicate cannot change the flag of the first.
        if (seen.insert(key).second)
            keys.push_back(SShaderKey{key, vertexOnly});
    };
    for (const SShaderKeyFamily& family : GetShaderKeyFamilies())
    {
        TDynArray<String> listed;
        family.list(programData, listed);
        for (const String& key : listed)
            add(key.GetText(), family.vertexOnly);
    }
    std::vector<std::filesystem::path> lists;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(keysFolder, code))
        if (entry.path().extension() == ".txt")
            lists.push_back(entry.path());
    // A keys folder that does not exist just means no extra lists. Any other failure to open it
    // stops the collection.
    if (code && code != std::errc::no_such_file_or_directory)
    {
        error = keysFolder.string() + ": " + code.message();
        return false;
    }
    // Directory order is unspecified, so sorting the paths makes the key order the same on every
    // run.
    std::sort(lists.begin(), lists.end());
    for (const std::filesystem::path& list : lists)
    {
        std::ifstream in(list);
        if (!in)
        {
            error = list.string() + ": cannot be read";
            return false;
        }
        std::string line;
        while (std::getline(in, line))
        {
            // Stripping "\r" along with blanks lets lists with Windows line ends give the same
            // keys. An indented '#' still starts a comment.
            const size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#')
                continue;
            const size_t last = line.find_last_not_of(" \t\r");
            add(line.substr(first, last - first + 1), false);
        }
    }
    return true;
}
