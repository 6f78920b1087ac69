#pragma once

#include <cstdint>

class CFileSystem;

// Turns the text of a data-file value into a typed value through the file
// system's converter registry. The record owns nothing: the destination
// belongs to whoever made the record and must be of the type's value type.
struct CFileDataConvert
{
    enum class EFileDataConvertType : int32_t
    {
        Int = 1,             // int32_t, decimal, clamped to the 32-bit range
        Float = 2,           // float, decimal
        Vec2 = 3,            // 2 floats from "( %f, %f )"
        Vec3PairAligned = 4, // floats at 0, 4, 8 and 16, 20, 24 from "( %f, %f, %f ) ( %f, %f, %f )"
        Vec4Pair = 5,        // 8 floats from "( %f, %f, %f, %f ) ( %f, %f, %f, %f )"
        Vec3Pair = 6,        // 6 packed floats from "( %f, %f, %f ) ( %f, %f, %f )"
        String = 7,          // String: the text without its first and last character
        Texture = 8,         // registered by the application
        Shader = 9,          // registered by the application
    };

    // Converts text (zero-terminated) into destination. The converters never
    // fail: unparsed numbers give 0, unparsed floats of the vector types keep
    // their old values, a text shorter than three characters gives the empty
    // String. A type with no registered converter leaves the destination
    // unchanged.
    void Convert(const CFileSystem& fileSystem, const char* text) const;

    EFileDataConvertType type;
    void* destination;
};

using EFileDataConvertType = CFileDataConvert::EFileDataConvertType;

// A converter: (destination, zero-terminated text).
using FileDataConverter = void (*)(void* destination, const char* text);

// Registers the converters of types 1 to 7.
void RegisterFileDataConverters(CFileSystem& fileSystem);
