/*
 * Builds the header and, for colour images, a byte-swapped copy of the pixels, writes both to a
 * ".tmp" file and then moves that over the target. The flag written carries the outcome through
 * the steps, so each runs only if those before it succeeded.
 */
#include "entities/TgaImage.h"

#include "filesystem/FileSystem.h"
#include "filesystem/FileWriterContainer.h"

#include <utility>
#include <vector>

bool WriteTgaImage(CFileSystem& files, const String& fileName, uint16_t width, uint16_t height,
                   const uint8_t* pixels, uint8_t bitsPerPixel)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    const uint32_t bytesPerPixel = bitsPerPixel / 8u;
    const uint32_t size = uint32_t(width) * height * bytesPerPixel;
    uint8_t header[18] = {};
    header[2] = bitsPerPixel == 8 ? 3 : 2;
    // Low byte first: a width of 300 (0x012C) is stored as 44, then 1.
    header[12] = uint8_t(width & 0xFF);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height & 0xFF);
    header[15] = uint8_t(height >> 8);
    header[16] = bitsPerPixel;
    header[17] = bitsPerPixel == 32 ? 8 : 0;
    // The file's byte order is swapped in a copy: the caller's pixels are
    // its own.
    std::vector<uint8_t> swapped;
    if (bytesPerPixel >= 3)
    {
        swapped.assign(pixels, pixels + size);
        for (uint32_t at = 0; at < size; at += bytesPerPixel)
            std::swap(swapped[at], swapped[at + 2]);
        pixels = swapped.data();
    }

    const String temporary = fileName + ".tmp";
    bool written = false;
    {
        // The scope ends the writer's life before the file is moved or deleted below.
        FileWriterPtr file = files.OpenWrite(temporary);
        written = file && file->IsOpen() && file->Write(header, sizeof(header)) == sizeof(header) &&
                  (size == 0 || file->Write(pixels, size) == size);
    }
    if (written && files.FileExists(fileName))
        written = files.DeleteFile(fileName);
    if (written)
        written = files.MoveFile(temporary, fileName);
    if (!written)
        files.DeleteFile(temporary);
    return written;
}
