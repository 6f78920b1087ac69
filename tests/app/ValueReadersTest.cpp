/*
 * Checks how quoted texture and shader references from data files become resource pointers. The
 * fake loaders record each path they receive and return one shared address, so a test can compare
 * both the cleaned path and the slot that was filled.
 */
#include "app/ValueReaders.h"
#include "filesystem/FileDataConvert.h"
#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_loaded;
int g_resource = 0;

void* LoadTexture(const String& path)
{
    g_loaded.push_back(std::string("texture ") + path.GetText());
    return &g_resource;
}

void* LoadShader(const String& path)
{
    g_loaded.push_back(std::string("shader ") + path.GetText());
    return &g_resource;
}

} // namespace

TEST(ValueReaders, TextureAndShaderReferencesThroughTheFileSystem)
{
    g_loaded.clear();
    SetResourceReferenceLoaders(&LoadTexture, &LoadShader);
    CFileSystem files(String(""));
    RegisterValueReaders(files);
    void* slot = nullptr;
    CFileDataConvert{EFileDataConvertType::Texture, &slot}.Convert(files, "\"Data/Textures/Rock.DDS\"");
    EXPECT_EQ(slot, &g_resource);
    slot = nullptr;
    CFileDataConvert{EFileDataConvertType::Shader, &slot}.Convert(files, "\"Water//Fast/NoFog\"");
    EXPECT_EQ(slot, &g_resource);
    // Texture paths are lower-cased, while shader names keep their case and their doubled
    // separator; both get backslashes.
    EXPECT_EQ(g_loaded, (std::vector<std::string>{"texture data\\textures\\rock.dds", "shader Water\\\\Fast\\NoFog"}));

    slot = &g_resource;
    ReadTextureReference(&slot, "\"\"");
    EXPECT_EQ(slot, nullptr) << "an empty reference names nothing";
    SetResourceReferenceLoaders(nullptr, nullptr);
    // Starting from a non-null slot proves that a missing loader clears it.
    slot = &g_resource;
    ReadShaderReference(&slot, "\"a\"");
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(g_loaded.size(), 2u);
}
