#pragma once
// The sample level's generated textures, written as DDS files (32-bit RGBA
// with their whole mip chains) into a program folder's
// data/textures/generated/:
// - "sample_tiles" and "sample_tiles_n": floor tiles, four 0.5 m tiles a
//   metre (the box meshes repeat their texture once a metre) with dark
//   grout, light grey to be tinted by the material's colour, and their
//   tangent-space normal map (the grout sunk);
// - "sample_plaster" and "sample_plaster_n": mottled plaster for walls and
//   their normal map (soft bumps);
// - "sample_sky": the sky's gradient, a column from the zenith (top row)
//   through a pale horizon (the middle row) to a haze below it;
// - "dissolvemask": the renderer's dissolve mask ("dissolveMask"; names
//   are looked up without case), a value a texel spread
//   evenly over 0 to 1 (one level: mips would average it to a grey and turn
//   a gradual dissolve into a cut).
// Every value comes from a formula here. Threads: any.

#include <filesystem>
#include <string>

// The texture name a material gives: the file's name alone, as the texture
// index (every texture file below data/, by name) finds it.
std::string SampleTextureName(const std::string& name);

// False, with error set, when a file cannot be written; each whole or not at
// all.
bool WriteSampleTextures(const std::filesystem::path& programFolder, std::string& error);
