/*
 * Turns quoted resource names from data files into resource pointers. Both registered converters
 * go through Read, which builds the path and hands it to the loader of its kind. The loaders are
 * fetched from atomics at each conversion, so installing and registering can happen in either
 * order, provided both precede the reading.
 */
#include "app/ValueReaders.h"

#include "filesystem/FileDataConvert.h"
#include "filesystem/FileSystem.h"

#include <atomic>
#include <cstring>
#include <string>

namespace
{

std::atomic<ResourceReferenceLoader> s_textureLoader{nullptr};
std::atomic<ResourceReferenceLoader> s_shaderLoader{nullptr};

void Read(void* destination, const char* text, bool lowerCase, ResourceReferenceLoader loader)
{
    void** slot = static_cast<void**>(destination);
    const String path = MakeReferencePath(text, lowerCase);
    *slot = loader != nullptr && !path.IsEmpty() ? loader(path) : nullptr;
}

} // namespace

void SetResourceReferenceLoaders(ResourceReferenceLoader texture, ResourceReferenceLoader shader)
{
    s_textureLoader.store(texture);
    s_shaderLoader.store(shader);
}

void RegisterValueReaders(CFileSystem& fileSystem)
{
    fileSystem.RegisterConverter(EFileDataConvertType::Texture, &ReadTextureReference);
    fileSystem.RegisterConverter(EFileDataConvertType::Shader, &ReadShaderReference);
}

String MakeReferencePath(const char* text, bool lowerCase)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // This also keeps length - 2 from wrapping around for null or one-character text. A bare pair
    // of quotes has length 2 and gives an empty path, so no loader is called.
    if (length < 3)
        return String();
    std::string path(text + 1, length - 2);
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
        else if (lowerCase && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return String(path.c_str());
}

void ReadTextureReference(void* destination, const char* text)
{
    Read(destination, text, true, s_textureLoader.load());
}

void ReadShaderReference(void* destination, const char* text)
{
    Read(destination, text, false, s_shaderLoader.load());
}
