#pragma once
// The sample level: four areas made of boxes (floor, ramp, walls, a basin),
// two map states and the description script that names them, written into
// a program folder's "data" under a level name. The program loads it with
// "map sample", and "-benchmark" loads the same data as "level2benchmark".
//
// Files of a level NAME, below the program folder:
// - data/levels/NAME/AREA.metabin and AREA.qnm for each area;
// - data/levels/NAME/NAME.nut: the description, a script returning a table
//   {Areas (mesh paths), MapStates (state -> sections array, or a table of
//   "Sections", "Precache" and "Water"), InitialMapState, SectorFile,
//   FoliageFile, Objects (placed objects; none yet), Sounds (events on
//   entities of their own: Event, Bank, Position)};
// - data/levels/NAME/sky.metabin and .qnm: the sky box, drawn in the sky
//   buckets with the generated gradient and hung on the camera's sky
//   anchor by the level's entity script;
// - data/levels/NAME/NAME.sec and NAME.fol, with the meshes foliage needs
//   (SampleSceneData.h);
// - data/levels/NAME/NAME.rainmap: the rain occlusion map over the box the
//   description's Rain gives (SampleRain.h);
// - data/levels/NAME/NAME.navmesh: the navigation mesh, which the build
//   makes with navtool from the walkable surface levelgen writes as OBJ
//   into a folder of the build tree;
// - the areas' material-cache entries, named as the material resources
//   look them up (data/levels/NAME/materials/MATERIAL), with each area's
//   physics type, for data/matCache.matbin.
// Later issues add the objects of their subsystems to the level here.

#include "core/AABB.h"
#include "core/Vec4.h"
#include "resources/MaterialCache.h"
#include "tools/levelgen/WalkableSurface.h"
#include "tools/levelgen/WholeFile.h"

#include <filesystem>
#include <string>
#include <vector>

struct SSampleArea
{
    std::string name;
    std::string material;
    Vec4 colour;
    std::vector<AABB> boxes;
    // Where agents walk an even rise over the boxes (stairs).
    std::vector<SWalkableSlope> walkableSlopes;
    // The material's physics type: the collision layer of the area's
    // physics mesh (1: level static geometry).
    int32_t physicsType = 1;
    // The material's generated textures (SampleTextures.h; empty: plain
    // colour): "tiles" or "plaster", each with its normal map.
    std::string surface;
};

// The level's areas, in area (section) order.
std::vector<SSampleArea> SampleAreas();
// Where the level's loose crates start (the crate mesh's model origin, its
// bottom centre); "crate.metabin"/".qnm" in the level folder is their mesh.
std::vector<Vec3> SampleCratePositions();
// Where the level's breakable box stands (its model origin, the bottom
// centre); its kit asset and its mesh are "data/physics/sample/breakable".
Vec3 SampleBreakablePosition();
// "data/levels/LEVEL": where a level's files live (engine path, '/').
std::string LevelFolder(const std::string& level);
// The description script's text.
std::string SampleDescriptionScript(const std::string& level);

// Writes the level's meshes and description below programFolder and
// appends its areas' material-cache entries. False, with error set, when a
// file cannot be written; every file is written whole or not at all.
bool WriteSampleLevel(const std::filesystem::path& programFolder, const std::string& level,
                      std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error);
// The walkable surface of every area, the source of the level's
// navigation mesh ("data/levels/LEVEL/LEVEL.navmesh", which the build makes
// from it with navtool).
SWalkableSurface SampleWalkableSurface();
// Writes that surface as the OBJ file objPath, whole or not at all; false,
// with error set, when it cannot be written.
bool WriteSampleWalkableSurface(const std::filesystem::path& objPath, const std::string& level, std::string& error);
// Writes the breakable box's mesh (data/physics/sample/breakable.metabin
// and .qnm: one named mesh per part of its kit asset, with the part tree)
// below programFolder and appends its material's cache entry. Shared by
// every sample level; false, with error set, when a file cannot be written.
bool WriteSampleBreakable(const std::filesystem::path& programFolder,
                          std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error);

// Writes the premade barrel's mesh (data/physics/sample/barrel.metabin and
// .qnm, its body's box) below programFolder and appends its material's
// cache entry; false, with error set, when a file cannot be written.
bool WriteSampleBarrel(const std::filesystem::path& programFolder,
                       std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error);
// Appends the material of the sample creature's skinned mesh (written by
// tools/animgen), made as the areas' are.
void AppendSampleCreatureMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials);
// The same for the sample prop's, flyer's and ragdoll's skinned meshes.
void AppendSamplePropMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials);
void AppendSampleFlyerMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials);
void AppendSampleRagdollMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials);
// The player's first-person rig's material.
void AppendSamplePlayerMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials);
// The material of the weapon the player's rig holds (its own rig).
void AppendSampleWeaponMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials);
// Writes data/matCache.matbin below programFolder.
bool WriteMaterialCache(const std::filesystem::path& programFolder,
                        const std::vector<CMaterialCache::SMaterialCacheEntry>& entries, std::string& error);
