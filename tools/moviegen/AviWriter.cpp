/*
 * Builds an AVI file in memory from encoded video packets and saves bytes to disk. WriteAvi lays
 * out the RIFF tree front to back: stream headers, optional info and padding, the packets, then
 * their index. CBytes leaves each chunk's size at zero on Open and patches it on Close, so nested
 * chunks must be closed innermost first. SAviLayout varies sizes, codes, counts and the optional
 * parts; an audio stream is only declared in the headers, with no sound data.
 */
#include "tools/moviegen/AviWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace moviegen
{
namespace
{

// A growing little-endian buffer. Open chunks are remembered by offset, not pointer, because
// growth can move the bytes.
class CBytes
{
public:
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void U16(uint16_t value)
    {
        m_bytes.push_back(uint8_t(value));
        m_bytes.push_back(uint8_t(value >> 8));
    }
    void Code(const std::string& code)
    {
        // Always four bytes: "ab" gets two spaces, and a longer code is cut.
        for (size_t i = 0; i < 4; ++i)
            m_bytes.push_back(i < code.size() ? uint8_t(code[i]) : uint8_t(' '));
    }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    // Opens a chunk (code, size to patch); returns where its size is.
    size_t Open(const std::string& code)
    {
        Code(code);
        const size_t at = m_bytes.size();
        U32(0);
        return at;
    }
    // Patches the size of the chunk opened at, and pads to an even size.
    void Close(size_t at)
    {
        // The size leaves out its own field and the pad byte. With at = 4 and 5 payload bytes, 13
        // - 4 - 4 gives 5, and one zero makes the buffer 14 long. An enclosing chunk, closed
        // later, does count that pad.
        const uint32_t size = uint32_t(m_bytes.size() - at - 4);
        std::memcpy(&m_bytes[at], &size, 4);
        if (size % 2 != 0)
            m_bytes.push_back(0);
    }
    // A chunk of exactly size payload bytes from the record (cut or padded).
    void Record(const std::string& code, const CBytes& record, uint32_t size)
    {
        const size_t at = Open(code);
        // Works on a copy, since the record is const and resize may cut it.
        std::vector<uint8_t> payload = record.m_bytes;
        payload.resize(size, 0);
        Bytes(payload.data(), payload.size());
        Close(at);
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

void StreamList(CBytes& out, bool video, uint32_t width, uint32_t height, uint32_t frames, const SAviLayout& layout,
                uint32_t largest)
{
    const size_t list = out.Open("LIST");
    out.Code("strl");
    CBytes header;
    header.Code(video ? "vids" : "auds");
    header.Code(video ? "H264" : "");
    header.U32(0);                       // flags
    header.U16(0);                       // priority
    header.U16(0);                       // language
    header.U32(0);                       // initial frames
    // Rate over scale is units per second: 30000 / 1001 is about 29.97 frames, 48000 / 1 is audio
    // samples.
    header.U32(video ? layout.scale : 1);
    header.U32(video ? layout.rate : 48000);
    header.U32(0);                       // start
    header.U32(video ? frames : 0);      // length
    header.U32(largest);                 // suggested buffer size
    header.U32(0xFFFFFFFF);              // quality
    header.U32(video ? 0 : 4);           // sample size
    header.U16(0);
    header.U16(0);
    header.U16(uint16_t(width));
    header.U16(uint16_t(height));
    // The fields above add up to 56 bytes, so the audio header goes out uncut and unpadded; the
    // video header takes the layout's size.
    out.Record("strh", header, video ? layout.streamHeaderBytes : 56);
    CBytes format;
    if (video)
    {
        // The fields written here total the 40 bytes announced, even when formatBytes cuts or
        // extends the chunk.
        format.U32(40);
        format.U32(width);
        format.U32(height);
        format.U16(1);
        format.U16(24);
        format.Code("H264");
        format.U32(width * height * 3);
        format.U32(0);
        format.U32(0);
        format.U32(0);
        format.U32(0);
        out.Record("strf", format, layout.formatBytes);
    }
    else
    {
        // A 16-bit stereo PCM wave format.
        format.U16(1);
        format.U16(2);
        format.U32(48000);
        // Bytes per second: 48000 samples of 4 bytes, two channels of 16 bits.
        format.U32(192000);
        format.U16(4);
        format.U16(16);
        out.Record("strf", format, 16);
    }
    out.Close(list);
}

} // namespace

std::vector<uint8_t> WriteAvi(const std::vector<std::vector<uint8_t>>& packets, uint32_t width, uint32_t height,
                              const SAviLayout& layout, const std::string& tool)
{
    // The header's frame count can differ from the packets written: totalFrames, when not
    // negative, replaces it, and emptyMovi leaves the frame list and index without entries.
    const uint32_t count = layout.emptyMovi ? 0 : uint32_t(packets.size());
    const uint32_t frames = layout.totalFrames >= 0 ? uint32_t(layout.totalFrames) : count;
    uint32_t largest = 0;
    for (const auto& packet : packets)
        largest = std::max(largest, uint32_t(packet.size()));
    const uint32_t streams = layout.audioStream != 0 ? 2 : 1;

    CBytes out;
    const size_t riff = out.Open("RIFF");
    out.Code("AVI ");
    const size_t hdrl = out.Open("LIST");
    out.Code("hdrl");
    CBytes main;
    // Microseconds per frame; a stream without a frame rate has none (0).
    main.U32(layout.rate != 0 ? uint32_t(1000000.0 * layout.scale / layout.rate) : 0);
    main.U32(0);
    main.U32(0);
    main.U32(0x10);   // has an index
    main.U32(frames);
    main.U32(0);
    main.U32(streams);
    main.U32(largest);
    main.U32(width);
    main.U32(height);
    for (int i = 0; i < 4; ++i)
        main.U32(0);
    out.Record("avih", main, layout.mainHeaderBytes);
    // AVI numbers streams in the order of these lists, so with audio first the video becomes
    // stream 1; the layout's chunkCode has to suit that.
    if (layout.audioStream == 1)
        StreamList(out, false, width, height, frames, layout, largest);
    StreamList(out, true, width, height, frames, layout, largest);
    if (layout.audioStream == 2)
        StreamList(out, false, width, height, frames, layout, largest);
    out.Close(hdrl);
    if (layout.info)
    {
        const size_t info = out.Open("LIST");
        out.Code("INFO");
        const size_t isft = out.Open("ISFT");
        // The extra byte is the string's terminating zero, counted in the chunk's size.
        out.Bytes(tool.c_str(), tool.size() + 1);
        out.Close(isft);
        out.Close(info);
    }
    if (layout.junk)
    {
        const size_t junk = out.Open(layout.junkCode);
        // Pads the frame data to a 2 KiB boundary, as writers commonly do.
        const size_t pad = (2048 - (out.Size() + 12) % 2048) % 2048;
        // The 12 bytes are the code, size and "movi" of the list that follows. At size 500, pad is
        // 2048 - 512 = 1536, so the first packet's chunk starts at 2048. The outer modulo turns a
        // full 2048 into 0.
        out.Data().resize(out.Size() + pad, 0);
        out.Close(junk);
    }
    const size_t movi = out.Open("LIST");
    // Index offsets count from the "movi" code, so this is taken after Open and before Code. The
    // first packet has offset 4; if it holds 5 bytes, the next has 4 + 8 + 5 + 1 = 18.
    const size_t moviStart = out.Size();
    out.Code("movi");
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < count; ++i)
    {
        offsets.push_back(uint32_t(out.Size() - moviStart));
        const size_t chunk = out.Open(layout.chunkCode);
        out.Bytes(packets[i].data(), packets[i].size());
        out.Close(chunk);
    }
    out.Close(movi);
    const size_t index = out.Open("idx1");
    for (uint32_t i = 0; i < count; ++i)
    {
        out.Code(layout.chunkCode);
        // Only the first entry carries the flag. The size written below is the packet's own,
        // without the pad byte.
        out.U32(i == 0 ? 0x10 : 0);
        out.U32(offsets[i]);
        out.U32(uint32_t(packets[i].size()));
    }
    out.Close(index);
    out.Close(riff);
    // Data returns a reference to the member, so without the move the whole file would be copied.
    return std::move(out.Data());
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first so that it also happens after a short write, and its result counts
    // because buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && written;
}

} // namespace moviegen
