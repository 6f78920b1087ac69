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
//   a gradual dissolve into a cut);
// - "sample_shot_mark_d" and "sample_scorch_d": the diffuse pictures, with
//   alpha, of the decals the level's scripts name "sample_shot_mark" (where
//   a shot hits: a hole in a chipped rim and soot) and "sample_scorch"
//   (where the breakable box blows up: a ragged soot blot);
// - "sample_droplet": a soft white drop in alpha, the fountain's sprite;
// - "sample_rain_drop": the same drop, narrow, the sprite of the sample
//   level's rain;
// - "sample_flame": a soft puff of flame, the flamethrower's sprite;
// - "sample_gunmetal": a metal face framed by a darker edge, the weapon's;
// - "sample_sleeve": a woven cloth seamed by a darker edge, the arms';
// - "sample_blades": green grass blades, the plants' material picture.
// Every value comes from a formula here. Threads: any.

#include <filesystem>
#include <string>

// The texture name a material gives: the file's name alone, as the texture
// index (every texture file below data/, by name) finds it.
std::string SampleTextureName(const std::string& name);
// The diffuse texture of the decal a script names decal (the decal reads
// its name + "_d").
std::string SampleDecalTextureName(const std::string& decal);

// False, with error set, when a file cannot be written; each whole or not at
// all.
bool WriteSampleTextures(const std::filesystem::path& programFolder, std::string& error);
