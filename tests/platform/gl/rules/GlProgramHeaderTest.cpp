// The GL program header: what ParseGlProgram accepts and refuses.
#include "platform/gpu/gl/GlProgram.h"

#include <gtest/gtest.h>

namespace gpu
{
namespace
{

// Builds the well-formed pixel program that the tests below read, cut short or damage. Their
// offsets give its layout: magic from byte 0, version at 4, stage at 5, one byte per sampler slot
// from 6 to 23, source length at 24 to 27, source text from 28.
std::vector<uint8_t> ValidProgram()
{
    uint8_t slots[kGlTextureUnits];
    // Fill first, then set: units left alone must read back as kGlNoSampler, which the check on
    // slot 1 relies on.
    std::fill(std::begin(slots), std::end(slots), kGlNoSampler);
    slots[0] = 3;
    slots[kGlVertexTextureUnit] = 9;
    return BuildGlProgram(GlStage::Pixel, slots, "#version 450\nvoid main() {}\n");
}

TEST(GlProgramHeaderTest, ParsesWhatBuildWrites)
{
    const std::vector<uint8_t> bytes = ValidProgram();
    SGlProgramHeader header;
    std::string reason;
    ASSERT_TRUE(ParseGlProgram(bytes.data(), bytes.size(), header, reason)) << reason;
    EXPECT_EQ(header.stage, GlStage::Pixel);
    EXPECT_EQ(header.samplerSlots[0], 3);
    EXPECT_EQ(header.samplerSlots[1], kGlNoSampler);
    EXPECT_EQ(header.samplerSlots[kGlVertexTextureUnit], 9);
    EXPECT_EQ(header.source, "#version 450\nvoid main() {}\n");
}

TEST(GlProgramHeaderTest, TrailingBytesAreIgnored)
{
    std::vector<uint8_t> bytes = ValidProgram();
    const size_t size = bytes.size();
    bytes.push_back(0xAB);
    SGlProgramHeader header;
    std::string reason;
    ASSERT_TRUE(ParseGlProgram(bytes.data(), bytes.size(), header, reason));
    // The header takes 28 bytes, and the source ends where its stored length says, so the appended
    // byte must not show up in the text.
    EXPECT_EQ(header.source.size(), size - 28);
}

TEST(GlProgramHeaderTest, EveryPrefixIsRefused)
{
    const std::vector<uint8_t> bytes = ValidProgram();
    // Starts at 0 and stops one byte short of the whole, so both empty input and a source missing
    // only its last character must fail with a reason.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        SGlProgramHeader header;
        std::string reason;
        EXPECT_FALSE(ParseGlProgram(bytes.data(), size, header, reason)) << "prefix of " << size;
        EXPECT_FALSE(reason.empty());
    }
}

TEST(GlProgramHeaderTest, DamagedFieldsAreRefusedWithTheirReason)
{
    // One byte to overwrite in a fresh valid program, and a fragment the refusal must contain. The
    // source is 28 characters long and its length is stored low byte first: 0xFF at byte 24 claims
    // 255 characters, and 0x01 at byte 27 claims 16777216 + 28. Slot 10 is refused, while the 9 in
    // ValidProgram passes.
    struct SCase
    {
        size_t at;
        uint8_t value;
        const char* reason;
    };
    const SCase cases[] = {
        {0, 'X', "wrong magic"},
        {4, 2, "format version"},
        {5, 2, "stage"},
        {6, 10, "sampler slot 10"},
        {6 + 17, 254, "sampler slot 254"},
        {24, 0xFF, "past the end"},   // source length byte 0
        {27, 0x01, "past the end"},   // source length byte 3
    };
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> bytes = ValidProgram();
        bytes[c.at] = c.value;
        SGlProgramHeader header;
        std::string reason;
        EXPECT_FALSE(ParseGlProgram(bytes.data(), bytes.size(), header, reason)) << c.reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

} // namespace
} // namespace gpu
