/*
 * Turns a captured block of pixel rows into the bytes of a DDS or PNG file and puts them on disk.
 * Encode is static and touches no files: it checks the capture, builds the bytes and explains an
 * empty result through reason. WriteImage calls it, writes the bytes under a temporary name and
 * renames the file once it is complete. Its failures, from encoding or from the disk, end in the
 * one message at its bottom.
 */
#include "render/device/TargetImageWriter.h"

#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "platform/image/DdsFile.h"
#include "platform/image/StbCodecs.h"

namespace
{

// Rows of 8-bit RGBA from a capture in an 8-bit four-channel layout.
bool ToRgba(uint32_t width, uint32_t height, gpu::Format format, const uint8_t* rows, uint32_t rowPitch,
            std::vector<uint8_t>& rgba)
{
    const bool bgr = format == gpu::Format::B8G8R8A8_UNORM || format == gpu::Format::B8G8R8X8_UNORM;
    const bool opaque = format == gpu::Format::B8G8R8X8_UNORM;
    if (!bgr && format != gpu::Format::R8G8B8A8_UNORM)
        return false;
    rgba.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = rows + size_t(y) * rowPitch;
        uint8_t* to = rgba.data() + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, from += 4, to += 4)
        {
            // BGRA memory holds blue first, so the bytes 10 20 30 FF come out as 30 20 10 FF; RGBA
            // passes through in order.
            to[0] = bgr ? from[2] : from[0];
            to[1] = from[1];
            to[2] = bgr ? from[0] : from[2];
            to[3] = opaque ? 0xFF : from[3];
        }
    }
    return true;
}

} // namespace

std::vector<uint8_t> CTargetImageWriter::Encode(uint32_t format, uint32_t width, uint32_t height,
                                                gpu::Format pixelFormat, const uint8_t* rows, uint32_t rowPitch,
                                                std::string& reason)
{
    std::vector<uint8_t> bytes;
    const uint32_t rowBytes = gpu::RowBytes(pixelFormat, width);
    // A pitch below one row's bytes would make rows overlap, and a zero height would leave no last
    // row for the DDS size below.
    if (rows == nullptr || width == 0 || height == 0 || rowPitch < rowBytes)
    {
        reason = "no image";
        return bytes;
    }
    if (format == 0)
    {
        image::SImage capture;
        capture.format = pixelFormat;
        capture.width = width;
        capture.height = height;
        capture.mipCount = 1;
        capture.arraySize = 1;
        image::SSubresource sub;
        sub.width = width;
        sub.height = height;
        sub.rowPitch = rowPitch;
        // The last row counts only its own bytes, since the capture may end there without padding.
        // Three rows of 400 bytes at a pitch of 512 give 512 * 2 + 400 = 1424.
        sub.size = rowPitch * (gpu::RowCount(pixelFormat, height) - 1) + rowBytes;
        capture.subresources.push_back(sub);
        capture.SetExternal(rows, sub.size);
        bytes = image::WriteDds(capture);
        if (bytes.empty())
            reason = std::string("format ") + gpu::GetFormatInfo(pixelFormat).name + " has no DDS form";
        return bytes;
    }
    if (format == 1)
    {
        std::vector<uint8_t> rgba;
        if (!ToRgba(width, height, pixelFormat, rows, rowPitch, rgba))
            reason = std::string("format ") + gpu::GetFormatInfo(pixelFormat).name + " cannot be written as PNG";
        else if ((bytes = image::EncodePng(width, height, rgba.data(), width * 4)).empty())
            reason = "the PNG encoder failed";
        return bytes;
    }
    reason = "file format " + std::to_string(format) + " is neither DDS (0) nor PNG (1)";
    return bytes;
}

void CTargetImageWriter::WriteImage(const String& path, uint32_t format, uint32_t width, uint32_t height,
                                    gpu::Format pixelFormat, const uint8_t* rows, uint32_t rowPitch)
{
    std::string reason;
    const std::vector<uint8_t> bytes = Encode(format, width, height, pixelFormat, rows, rowPitch, reason);
    if (!bytes.empty())
    {
        const std::string target = path.GetText();
        const std::string temporary = target + ".part";
        QNSys::Handle file = QNSys::FileOpen(temporary.c_str(), 1);
        bool whole = file != QNSys::NO_FILE &&
                     QNSys::FileWrite(file, bytes.data(), uint32_t(bytes.size())) == uint32_t(bytes.size());
        // The close comes first in the expression, so the handle is closed even after a short
        // write, and a failed close also counts as a failed file.
        if (file != QNSys::NO_FILE)
            whole = QNSys::FileClose(file) && whole;
        // The old file goes only once the new bytes are written and closed, which leaves the name
        // free for the move.
        if (whole && QNSys::FileExists(target.c_str()))
            whole = QNSys::FileDelete(target.c_str());
        if (whole && QNSys::FileMove(temporary.c_str(), target.c_str()))
        {
            // Counts only files that have taken their final name.
            ++m_written;
            return;
        }
        QNSys::FileDelete(temporary.c_str());
        reason = "the file could not be written";
    }
    ReportMessage("%s: not written: %s", ShownFilePath(path.GetText()).c_str(), reason.c_str());
}
