/*
 * Checks MD5 digests against known results for short texts, then at lengths where the message
 * padding spills into a further block, and finally the calling rules: characters written, return
 * value, lower-case digits, and null or negative input. The longer inputs come from a fixed byte
 * formula, so their expected digests hold only while that formula stays the same.
 */
#include "core/MD5.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Hex(const std::string& text)
{
    char out[33];
    ComputeMD5Hex(text.data(), int32_t(text.size()), out);
    return out;
}

// The bytes run 3, 10, 17 and so on. As 7 is odd, no value repeats within 256 bytes, so blocks
// taken in the wrong order change the digest.
std::vector<unsigned char> Pattern(int n)
{
    std::vector<unsigned char> bytes(n);
    for (int i = 0; i < n; ++i)
        bytes[i] = (unsigned char)((i * 7 + 3) % 256);
    return bytes;
}
}  // namespace

TEST(MD5, RfcTestSuite)
{
    struct Case
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.text), c.digest) << '"' << c.text << '"';
}

// Padding adds at least one byte and an 8-byte length, in blocks of 64: 55 + 9 = 64 still fits one
// block, while 56 needs a second; 119 + 9 = 128 fits two, while 120 needs a third.
TEST(MD5, PaddingBoundaries)
{
    struct Case
    {
        int length;
        const char* digest;
    } cases[] = {
        {1, "8666683506aacd900bbd5a74ac4edf68"},   {55, "52c0e574e1198de5fe3f8f11440dcb1b"},
        {56, "46c9907fc908ee68b1e7b8e71286a518"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"}, {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {128, "10b2da1a82f16d99a81a7203fe9f02cb"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bytes = Pattern(c.length);
        char out[40];
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(ComputeMD5Hex(bytes.data(), c.length, out), out);
        EXPECT_STREQ(out, c.digest) << "length " << c.length;
        EXPECT_EQ(out[32], 0);
        EXPECT_EQ(out[33], 'X') << "wrote past the 33 characters";
    }
}

TEST(MD5, RawDigestMatchesText)
{
    std::vector<unsigned char> bytes = Pattern(200);
    unsigned char digest[16];
    ComputeMD5(bytes.data(), 200, digest);
    char text[33];
    ComputeMD5Hex(bytes.data(), 200, text);
    for (int i = 0; i < 16; ++i)
    {
        // Each byte gives two characters, the high half first, and the third place holds the
        // terminator.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        EXPECT_EQ(text[i * 2], pair[0]);
        EXPECT_EQ(text[i * 2 + 1], pair[1]);
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_FALSE(std::isupper((unsigned char)text[i]));
}

TEST(MD5, NullOrNegativeLengthIsTheEmptyDigest)
{
    char text[33];
    // Null data outweighs the length of 10, and a negative length counts as 0.
    EXPECT_STREQ(ComputeMD5Hex(nullptr, 10, text), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_STREQ(ComputeMD5Hex("abc", -1, text), "d41d8cd98f00b204e9800998ecf8427e");
}
