/*
 * Turns text values into typed data behind a void pointer. RegisterFileDataConverters enters one
 * function per type in the file system, and Convert looks up the one for its type and runs it. The
 * destination must really have the layout of that type, since the converters cast without a check.
 */
#include "filesystem/FileDataConvert.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/String.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextView.h"

namespace
{
void ConvertInt(void* destination, const char* text)
{
    // Where long has 64 bits, "3000000000" fits it and is cut to 2147483647 here. Text without
    // digits gives 0.
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    *static_cast<int32_t*>(destination) = int32_t(value);
}

void ConvertFloat(void* destination, const char* text)
{
    *static_cast<float*>(destination) = float(atof(text));
}

void ConvertVec2(void* destination, const char* text)
{
    float* f = static_cast<float*>(destination);
    // sscanf stops at the first mismatch, so components it did not reach keep their earlier
    // values.
    sscanf(text, "( %f, %f )", &f[0], &f[1]);
}

void ConvertVec3PairAligned(void* destination, const char* text)
{
    float* f = static_cast<float*>(destination);
    // Index 3 is skipped: each vector occupies four floats, so the second starts at f[4], and the
    // padding is not written.
    sscanf(text, "( %f, %f, %f ) ( %f, %f, %f )", &f[0], &f[1], &f[2], &f[4], &f[5], &f[6]);
}

void ConvertVec4Pair(void* destination, const char* text)
{
    float* f = static_cast<float*>(destination);
    sscanf(text, "( %f, %f, %f, %f ) ( %f, %f, %f, %f )", &f[0], &f[1], &f[2], &f[3], &f[4],
           &f[5], &f[6], &f[7]);
}

void ConvertVec3Pair(void* destination, const char* text)
{
    float* f = static_cast<float*>(destination);
    sscanf(text, "( %f, %f, %f ) ( %f, %f, %f )", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
}

void ConvertString(void* destination, const char* text)
{
    std::string_view view(text);
    String& out = *static_cast<String*>(destination);
    // Drops the first and last character, normally quotes, without looking at them: a quoted ab
    // has size 4 and keeps 2 characters. Below 3 nothing would remain.
    out = view.size() < 3 ? String() : MakeString(view.substr(1, view.size() - 2));
}
} // namespace

void CFileDataConvert::Convert(const CFileSystem& fileSystem, const char* text) const
{
    FileDataConverter converter = fileSystem.GetConverter(type);
    // A type with no registered converter leaves the destination unchanged.
    if (converter != nullptr && destination != nullptr && text != nullptr)
        converter(destination, text);
}

void RegisterFileDataConverters(CFileSystem& fileSystem)
{
    fileSystem.RegisterConverter(EFileDataConvertType::Int, ConvertInt);
    fileSystem.RegisterConverter(EFileDataConvertType::Float, ConvertFloat);
    fileSystem.RegisterConverter(EFileDataConvertType::Vec2, ConvertVec2);
    fileSystem.RegisterConverter(EFileDataConvertType::Vec3PairAligned, ConvertVec3PairAligned);
    fileSystem.RegisterConverter(EFileDataConvertType::Vec3Pair, ConvertVec3Pair);
    fileSystem.RegisterConverter(EFileDataConvertType::Vec4Pair, ConvertVec4Pair);
    fileSystem.RegisterConverter(EFileDataConvertType::String, ConvertString);
}
