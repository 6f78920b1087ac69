#pragma once
// An uncompressed TGA file of a pixel buffer, for debug dumps (the foliage
// code's). The file appears whole or not at all: it is written under a
// temporary name and renamed into place.
//
// Threads: any; the file system must allow it.

#include "core/String.h"

#include <cstdint>

class CFileSystem;

// Writes the 18-byte header (type 3 for 8 bits per pixel, else 2; width,
// height and bits little-endian; descriptor 8 for 32 bits per pixel), then
// width x height x bits / 8 bytes of pixels. For 24 and 32 bits per pixel
// the file holds every pixel with its first and third byte exchanged; the
// caller's buffer is left as it was. False, nothing left behind, when the
// file cannot be written or bits is not 8, 24 or 32.
bool WriteTgaImage(CFileSystem& files, const String& fileName, uint16_t width, uint16_t height,
                   const uint8_t* pixels, uint8_t bitsPerPixel);
