/*
 * Paints each entry of a fixed table into an RGBA buffer, encodes it as JPEG and splices a comment
 * segment into the result. Paint works from the palette and the picture size alone, with no random
 * or outside input. A new picture needs only a new table entry.
 */
#include "tools/uidata/ArtbookPictures.h"

#include "platform/image/StbCodecs.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kQuality = 90;
const char kComment[] = "Corvane sample artbook picture made by tools/uidata";

// One picture's name and look. Colours are red, green, blue; the background runs from top to
// bottom, and ring tints the circles.
struct SPalette
{
    const char* name;
    uint8_t top[3];
    uint8_t bottom[3];
    uint8_t ring[3];
    // Ring centre in fractions of the picture, and the stripes' slope.
    float cx;
    float cy;
    float slope;
};

// A centre of 0.3, 0.55 lies at texel 96, 99 of a 320 by 180 picture. The sign of the slope
// decides which way the stripes lean.
const SPalette kPictures[] = {
    {"artbook_image_00_dawn.jpgimage", {238, 150, 84}, {60, 40, 90}, {250, 220, 140}, 0.3f, 0.55f, 0.5f},
    {"artbook_image_00_sea.jpgimage", {70, 160, 200}, {10, 40, 70}, {200, 240, 250}, 0.7f, 0.4f, -0.8f},
    {"artbook_image_01_forest.jpgimage", {120, 190, 90}, {20, 50, 30}, {230, 240, 160}, 0.5f, 0.5f, 1.5f},
};

// Blends from a to b for t from 0 to 1. The added half rounds instead of cutting off: 150 towards
// 40 at 0.25 is 122.5 and gives 123.
uint8_t Mix(uint8_t a, uint8_t b, float t) { return uint8_t(float(a) + (float(b) - float(a)) * t + 0.5f); }

std::vector<uint8_t> Paint(const SPalette& palette)
{
    std::vector<uint8_t> rgba(size_t(kArtbookWidth) * kArtbookHeight * 4);
    const float radius = 0.3f * float(kArtbookHeight);
    for (uint32_t y = 0; y < kArtbookHeight; ++y)
        for (uint32_t x = 0; x < kArtbookWidth; ++x)
        {
            uint8_t* texel = &rgba[(size_t(y) * kArtbookWidth + x) * 4];
            // Divided by the height less one so that the last row reaches the bottom colour
            // exactly.
            const float t = float(y) / float(kArtbookHeight - 1);
            for (int c = 0; c < 3; ++c)
                texel[c] = Mix(palette.top[c], palette.bottom[c], t);
            texel[3] = 255;
            // Soft rings around the centre.
            const float dx = float(x) - palette.cx * float(kArtbookWidth);
            const float dy = float(y) - palette.cy * float(kArtbookHeight);
            const float distance = std::sqrt(dx * dx + dy * dy);
            // Swings between 0 and 1 about every 25 texels. The fall-off on the next line fades it
            // from full at the centre to nothing at 54 texels.
            const float ring = 0.5f + 0.5f * std::cos(distance * 0.25f);
            const float fall = distance < radius ? 1.0f - distance / radius : 0.0f;
            // Faint diagonal stripes over the whole picture.
            const float stripe = std::fmod(std::fabs(float(x) + palette.slope * float(y)), 24.0f) < 3.0f ? 0.12f : 0.0f;
            // Rings go over the gradient and faint white goes over both. The stripe test takes the
            // absolute value first, since fmod keeps the sign and every negative sum would count
            // as a stripe.
            for (int c = 0; c < 3; ++c)
                texel[c] = Mix(Mix(texel[c], palette.ring[c], ring * fall), 255, stripe);
        }
    return rgba;
}

// The comment segment goes right after the start-of-image marker.
std::vector<uint8_t> WithComment(const std::vector<uint8_t>& jpeg)
{
    // Too short to hold the start marker, as when encoding gave nothing; returned unchanged so
    // that empty stays empty.
    if (jpeg.size() < 2)
        return jpeg;
    const size_t text = sizeof(kComment) - 1;
    // The length field counts its own two bytes but not the marker: 51 characters give 53, stored
    // as 00 35, high byte first.
    const size_t length = text + 2;
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(0xFE);
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length & 0xFF));
    out.insert(out.end(), kComment, kComment + text);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}
} // namespace

std::vector<SArtbookPicture> BuildArtbookPictures()
{
    std::vector<SArtbookPicture> pictures;
    for (const SPalette& palette : kPictures)
    {
        const std::vector<uint8_t> rgba = Paint(palette);
        pictures.push_back({palette.name, WithComment(image::EncodeJpeg(kArtbookWidth, kArtbookHeight, rgba.data(),
                                                                        kArtbookWidth * 4, kQuality))});
    }
    return pictures;
}
