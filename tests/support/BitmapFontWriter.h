/*
 * Serialises a bitmap font description into one byte vector. The public fields and AddChar hold
 * the description, and Write turns it into a header followed by typed blocks without changing it,
 * so a test can alter a field and write again. Each block goes through Block, which puts its type
 * and size ahead of the body, and numbers go through Put, which copies their in-memory bytes.
 */
#pragma once

// Writes bitmap font files in the binary BMFont layout, version 3, for tests.

#include "resources/BitmapFontFile.h"

#include <cstring>
#include <string>
#include <vector>

class CBitmapFontWriter
{
public:
    uint16_t lineHeight = 32;
    uint16_t scaleW = 256;
    uint16_t scaleH = 128;
    std::vector<std::string> pages = {"font_0.dds"};
    std::vector<SBitmapFontChar> chars;
    std::vector<SBitmapFontKerning> kerning;
    std::vector<uint8_t> extraBlock;   // written as type 9 when not empty

    void AddChar(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h, int16_t xoff, int16_t yoff,
                 int16_t advance, uint8_t page = 0)
    {
        SBitmapFontChar c;
        c.id = id;
        c.x = x;
        c.y = y;
        c.width = w;
        c.height = h;
        c.xoffset = xoff;
        c.yoffset = yoff;
        c.xadvance = advance;
        c.page = page;
        chars.push_back(c);
    }

    std::vector<uint8_t> Write() const
    {
        std::vector<uint8_t> out = {'B', 'M', 'F', 3};
        std::vector<uint8_t> info(14, 0);
        const char name[] = "Test Sans";
        // sizeof(name) counts the terminating zero, so the name goes in zero-terminated: 14 fixed
        // bytes plus 10 make a body of 24.
        info.insert(info.end(), name, name + sizeof(name));
        Block(out, 1, info);
        if (!extraBlock.empty())
            Block(out, 9, extraBlock);
        std::vector<uint8_t> common;
        Put(common, lineHeight);
        Put(common, uint16_t(26));
        Put(common, scaleW);
        Put(common, scaleH);
        Put(common, uint16_t(pages.size()));
        // Five zero bytes complete the body: the five 16-bit values above take 10 bytes, which
        // gives 15 in all.
        common.insert(common.end(), {0, 0, 0, 0, 0});
        Block(out, 2, common);
        std::vector<uint8_t> pageBlock;
        // The extra byte takes in each name's terminating zero, which is what separates the names;
        // "font_0.dds" takes 11 bytes.
        for (const std::string& p : pages)
            pageBlock.insert(pageBlock.end(), p.c_str(), p.c_str() + p.size() + 1);
        Block(out, 3, pageBlock);
        std::vector<uint8_t> charBlock;
        for (const SBitmapFontChar& c : chars)
        {
            // Put takes its width from the argument's type, so the field types of SBitmapFontChar,
            // as well as this order, fix the record's layout.
            Put(charBlock, c.id);
            Put(charBlock, c.x);
            Put(charBlock, c.y);
            Put(charBlock, c.width);
            Put(charBlock, c.height);
            Put(charBlock, c.xoffset);
            Put(charBlock, c.yoffset);
            Put(charBlock, c.xadvance);
            Put(charBlock, c.page);
            Put(charBlock, c.channel);
        }
        Block(out, 4, charBlock);
        if (!kerning.empty())
        {
            std::vector<uint8_t> kernBlock;
            for (const SBitmapFontKerning& k : kerning)
            {
                Put(kernBlock, k.first);
                Put(kernBlock, k.second);
                Put(kernBlock, k.amount);
            }
            Block(out, 5, kernBlock);
        }
        return out;
    }

private:
    template <typename T>
    static void Put(std::vector<uint8_t>& out, T value)
    {
        // The bytes keep the host's order, so the file is little-endian when the tests run on a
        // little-endian machine.
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }

    static void Block(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& body)
    {
        out.push_back(type);
        // The size covers the body alone, not the type byte or these four bytes.
        Put(out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
};
