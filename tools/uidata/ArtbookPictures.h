#pragma once

// The sample artbook: a few procedural pictures (gradients, rings and
// stripes, each in colours of its own) written as JPEG files for
// "textures/ui/artbook". Their names carry the unlock number the artbook
// reads after the first 14 characters: "00" pictures are always listed, the
// "01" one once the profile has points on the first level. Each file holds a
// JPEG comment naming this tool. Every call gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

struct SArtbookPicture
{
    // File name below "textures/ui/artbook".
    std::string name;
    std::vector<uint8_t> jpeg;
};

// Picture size in texels.
inline constexpr uint32_t kArtbookWidth = 320;
inline constexpr uint32_t kArtbookHeight = 180;

// Empty bytes for a picture the encoder refused (never for these sizes).
std::vector<SArtbookPicture> BuildArtbookPictures();
