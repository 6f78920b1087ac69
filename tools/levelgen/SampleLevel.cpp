#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/SampleRain.h"
#include "tools/levelgen/SampleWater.h"

#include "filesystem/Path.h"
#include "resources/MaterialRes.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "tools/levelgen/BoxMesh.h"
#include "tools/animgen/SampleCreaturePaths.h"
#include "tools/animgen/SampleFlyerPaths.h"
#include "tools/animgen/SamplePlayerPaths.h"
#include "tools/animgen/SamplePropPaths.h"
#include "tools/animgen/SampleWeaponPaths.h"
#include "tools/levelgen/SampleKitAssets.h"
#include "tools/levelgen/SampleLift.h"
#include "tools/levelgen/SampleTextures.h"
#include "tools/levelgen/WholeFile.h"

#include <cstdio>

namespace
{
const char* const kTool = "tools/levelgen";
// Room an agent needs above a top to stand on it.
constexpr float kHeadroom = 2.0f;

AABB Box(float x0, float y0, float z0, float x1, float y1, float z1) { return AABB(Vec3(x0, y0, z0), Vec3(x1, y1, z1)); }
} // namespace

std::vector<SSampleArea> SampleAreas()
{
    std::vector<SSampleArea> areas;
    // A 40 x 40 m floor whose top is z = 0.
    areas.push_back(
        {"floor", "sample_floor", Vec4(0.62f, 0.6f, 0.55f, 1.0f), {Box(-20, -20, -0.5f, 20, 20, 0)}, {}, 1, "tiles"});
    // A ramp of eight steps up to a 2 m landing along +x.
    SSampleArea ramp{"ramp", "sample_ramp", Vec4(0.75f, 0.55f, 0.42f, 1.0f), {}, {}, 1, "plaster"};
    for (int step = 0; step < 8; ++step)
        ramp.boxes.push_back(Box(-8.0f + float(step), 4, 0, -7.0f + float(step), 8, 0.25f * float(step + 1)));
    ramp.boxes.push_back(Box(0, 4, 0, 4, 8, 2));
    // Walked as one rise from the floor to the landing, through the steps'
    // inner corners.
    ramp.walkableSlopes.push_back({Vec2(-8, 4), Vec2(0, 8), 0.0f, 2.0f});
    areas.push_back(ramp);
    // Four walls, 3 m high, around the floor.
    areas.push_back({"walls", "sample_walls", Vec4(0.8f, 0.78f, 0.74f, 1.0f),
                     {Box(-20, -20, 0, 20, -19.5f, 3), Box(-20, 19.5f, 0, 20, 20, 3), Box(-20, -19.5f, 0, -19.5f, 19.5f, 3),
                      Box(19.5f, -19.5f, 0, 20, 19.5f, 3)},
                     {}, 1, "plaster"});
    // A basin: a sunken bottom and a low rim, for water.
    areas.push_back({"basin", "sample_basin", Vec4(0.3f, 0.4f, 0.5f, 1.0f),
                     {Box(6, -10, -0.9f, 14, -2, -0.5f), Box(5.5f, -10.5f, -0.9f, 14.5f, -10, 0.4f),
                      Box(5.5f, -2, -0.9f, 14.5f, -1.5f, 0.4f), Box(5.5f, -10, -0.9f, 6, -2, 0.4f),
                      Box(14, -10, -0.9f, 14.5f, -2, 0.4f)},
                     {}, 1, "tiles"});
    return areas;
}

std::vector<Vec3> SampleCratePositions()
{
    // Over the open floor west of the basin, the last one on the others.
    return {Vec3(-4.0f, -4.0f, 1.5f), Vec3(-2.5f, -4.0f, 2.0f), Vec3(-4.0f, -2.5f, 2.5f), Vec3(-3.2f, -3.2f, 3.5f)};
}

Vec3 SampleBreakablePosition() { return Vec3(-8.0f, -10.0f, 0.0f); }

std::string LevelFolder(const std::string& level) { return "data/levels/" + level; }

std::string SampleDescriptionScript(const std::string& level)
{
    std::string text;
    text += "// Made by " + std::string(kTool) + ": the sample level \"" + level + "\".\n";
    text += "// Generated at build time; edit the generator, not this file.\n";
    text += "return {\n    Areas = [\n";
    const std::vector<SSampleArea> areas = SampleAreas();
    for (size_t i = 0; i < areas.size(); ++i)
        text += "        \"" + LevelFolder(level) + "/" + areas[i].name + "\"" + (i + 1 < areas.size() ? ",\n" : "\n");
    text += "    ]\n";
    // "day" shows every area and its water; "dry" leaves the basin out;
    // "dusk" has day's areas, so the level's timed switch to it needs no
    // loading screen.
    text += "    MapStates = {\n";
    text += "        day = [0, 1, 2, 3]\n";
    text += "        dusk = [0, 1, 2, 3]\n";
    text += "        dry = { Sections = [0, 1, 2], Water = { Enabled = false } }\n";
    text += "    }\n";
    text += "    InitialMapState = \"day\"\n";
    text += "    MapStateSwitch = { After = 3.0, To = \"dusk\" }\n";
    text += "    SectorFile = \"\"\n";
    text += "    FoliageFile = \"\"\n";
    text += "    Objects = []\n";
    // The kit assets the level's objects are made from (premade crate,
    // breakable box, ragdoll), until placed objects load them.
    text += "    KitAssets = [\n";
    const std::vector<std::string> kitAssets = SampleKitAssetNames();
    for (size_t i = 0; i < kitAssets.size(); ++i)
        text += "        \"" + SampleKitAssetPath(kitAssets[i]) + "\"" + (i + 1 < kitAssets.size() ? ",\n" : "\n");
    text += "    ]\n";
    // The sample creature's rig and clips (tools/animgen), until a placed
    // creature loads them.
    text += "    Animations = [\n";
    text += "        \"" + SampleCreatureRigPath() + "\"";
    for (const std::string& clip : SampleCreatureClipNames())
        text += ",\n        \"" + SampleCreatureClipPath(clip) + "\"";
    text += "\n    ]\n";
    // A machine's hum on its crate by the east wall (until crates are placed
    // objects, the sound brings its own entity), heard from the camera's
    // start through that wall, so muffled.
    text += "    Sounds = [\n";
    text += "        { Event = \"level/ambient/hum\", Bank = \"data/sound/level.fev\", Position = [17.0, 9.0, 0.5],"
            " Occludable = 1.0 }\n";
    text += "    ]\n";
    // A room beyond the level's east wall: its air heard inside and from its
    // open sides (the west side is a wall), its reverb while inside.
    text += "    AudioVolumes = [\n";
    text += "        { Height = 8.0, Points = [[24.0, 4.0, 0.0, 0.0], [36.0, 4.0, 0.0, 0.0], [36.0, 16.0, 0.0, 0.0],"
            " [24.0, 16.0, 0.0, 1.0]],\n";
    text += "          Sounds = [{ Event = \"level/ambient/room\", Bank = \"data/sound/level.fev\" }],\n";
    text += "          Reverb = { Preset = \"level_room\", Room = -1000, RestoreOnExit = true } }\n";
    text += "    ]\n";
    // The level's navigation (navtool builds its files beside the
    // description) and two points on either side of the landing's wall,
    // which "sqrun nav_probe" tests the navigation between.
    text += "    Navigation = \"" + LevelFolder(level) + "/" + level + "\"\n";
    text += "    NavigationProbe = { From = [2.0, 1.0, 0.0], To = [2.0, 11.0, 0.0] }\n";
    // Two groups of overlapping flyer zones above the walls: three over the
    // south-west quarter, each overlapping the other two, where the level's
    // flyer idles, and two over the east side.
    text += "    FlyerZones = [\n";
    text += "        { Group = \"air_west\", Zones = [\n";
    text += "            { Points = [[-18.0, -18.0], [-6.0, -18.0], [-6.0, -6.0], [-18.0, -6.0]], Bottom = 4.0,"
            " Height = 4.0 },\n";
    text += "            { Points = [[-8.0, -18.0], [4.0, -18.0], [4.0, -6.0], [-8.0, -6.0]], Bottom = 4.5,"
            " Height = 4.0 },\n";
    text += "            { Points = [[-18.0, -8.0], [-6.0, -8.0], [-6.0, 4.0], [-18.0, 4.0]], Bottom = 4.0,"
            " Height = 3.5 } ] },\n";
    text += "        { Group = \"air_east\", Zones = [\n";
    text += "            { Points = [[6.0, 6.0], [18.0, 6.0], [18.0, 18.0], [6.0, 18.0]], Bottom = 5.0, Height = 3.0 },\n";
    text += "            { Points = [[6.0, -4.0], [18.0, -4.0], [18.0, 8.0], [6.0, 8.0]], Bottom = 5.0, Height = 3.0 } ] }\n";
    text += "    ]\n";
    // Loose crates dropped over the floor: each a physics system of the
    // crate asset with the crate mesh as its collision geometry, broken by
    // the player's second hit.
    text += "    Crates = { Asset = \"" + SampleKitAssetPath("crate") + "\", Mesh = \"" + LevelFolder(level) +
            "/crate\",\n";
    text += "        Positions = [\n";
    const std::vector<Vec3> crates = SampleCratePositions();
    char line[160];
    for (size_t i = 0; i < crates.size(); ++i)
    {
        std::snprintf(line, sizeof(line), "            [%.2f, %.2f, %.2f]", double(crates[i].x), double(crates[i].y),
                      double(crates[i].z));
        text += std::string(line) + (i + 1 < crates.size() ? ",\n" : "\n");
    }
    text += "        ]\n";
    text += "        Hits = 2\n";
    text += "    }\n";
    // A ragdoll of the sample ragdoll asset on the open floor north of the
    // basin: a skinned mesh of its rig let go limp where it stands (its
    // pelvis 1 m above the mesh), so it slumps onto the floor; once it lies
    // there, three seconds after the load, its head is cut off, leaving a
    // stump (as the level's script will); eleven seconds in a limb of the
    // limb asset (its root named for the spine), chained from its root to
    // its head, merges onto its spine where the head was (late: the merged
    // limb keeps the ragdoll's bodies from resting).
    text += "    Ragdolls = { Asset = \"" + SampleKitAssetPath("ragdoll") +
            "\", Positions = [[10.0, 12.0, 0.0]], Cut = { Bone = \"head\", After = 3.0 },\n";
    text += "        Limb = { Asset = \"" + SampleKitAssetPath("limb") +
            "\", Bone = \"spine\", Chain = [\"spine\", \"head\"], After = 11.0 } }\n";
    // A hoist that lifts the ragdoll's body twelve seconds in and hangs it 2.4 m
    // up from a pulley block.
    text += "    Hoist = { After = 12.0, Height = 2.4 }\n";
    // The breakable box on the open floor in the south-west corner, blown apart
    // by an explosion at its centre one second after the load: the level's
    // physics script builds its controller and sends the explosion.
    const Vec3 breakable = SampleBreakablePosition();
    std::snprintf(line, sizeof(line), "[%.2f, %.2f, %.2f]", double(breakable.x), double(breakable.y),
                  double(breakable.z));
    text += "    Breakable = { Asset = \"" + SampleKitAssetPath("breakable") + "\", Mesh = \"" +
            SampleKitAssetPath("breakable") + "\", Position = " + line + ",\n";
    text += "        Explosion = { Delay = 1.0, Force = 40.0, Range = 4.0 },\n";
    // Its skeleton, whose proxy entity stands at the box, with an
    // animated-system blend tree (class 48) resting until the script plays
    // "lift" once (the rig's one clip; the box's parts follow no bone).
    const std::string rig = SampleKitAssetPath("box_rig");
    text += "        Skeleton = { Name = \"" + rig + "\", Play = \"lift\",\n";
    text += "            Definition = { Class = 48, DefaultState = \"rest\", Animations = {\n";
    text += "                rest = { Animation = \"" + rig + "\", Loop = true }, lift = { Animation = \"" + rig +
            "\" } } } } }\n";
    // The agent the box's blend tree is made for: the physics script's
    // first controller (the box) takes the id 200000.
    text += "    SystemAgents = [{ Id = 200000, Position = " + std::string(line) + " }]\n";
    // A second box of the asset 6.5 m west of it (beyond the reach of the
    // level's count of what lies round the broken box), cracked by the
    // blast's shock a moment after it, and the ruin its break history
    // rebuilds further north.
    text += "    CrackedBox = { Asset = \"" + SampleKitAssetPath("breakable") + "\", Mesh = \"" +
            SampleKitAssetPath("breakable") + "\", Position = [-14.5, -11.0, 0.0], CrackAfter = 1.2,"
            " Ruin = [-15.0, -6.0, 0.0] }\n";
    // Water in the basin (its top 0.3 m above the bottom's, under the
    // rim's), made by the level's physics script, with a crate it drops
    // into it two seconds after the load: a 0.8 m box of the floating
    // crate asset that floats half under, as the relative density -0.5
    // asks. Each crate's Position is its system's origin (the box stands
    // on it).
    // The water surface at the volume's top, drawn where the level's water
    // mask (the prop over the basin) marks the screen.
    char surface[200];
    std::snprintf(surface, sizeof(surface),
                  "    WaterSurface = { Level = %.2f, Material = \"water_ss\", Scale0 = [0.005, 0.005, 0.0],"
                  " Scale1 = [0.5, 0.5, 0.0] }\n",
                  double(kSampleWaterLevel));
    text += surface;
    // Rain over the basin: the rain map's box, whose ".rainmap" levelgen
    // makes with it (SampleRain.h), and the drops the level's rain script
    // lets fall in it, each a narrow soft drop.
    const AABB rain = SampleRainBox();
    char rainLine[240];
    std::snprintf(rainLine, sizeof(rainLine),
                  "    Rain = { Box = [%.2f, %.2f, %.2f, %.2f, %.2f, %.2f], Drops = 256, FallSpeed = 12.0,"
                  " Texture = \"%s\" }\n",
                  double(rain.min.x), double(rain.max.x), double(rain.min.y), double(rain.max.y), double(rain.min.z),
                  double(rain.max.z), SampleTextureName("sample_rain_drop").c_str());
    text += rainLine;
    text += "    Waters = [\n";
    text += "        { Position = [10.0, -6.0, -0.1], HalfExtents = [4.0, 4.0, 0.4], Density = -0.5,"
            " LinearDrag = 2.0, AngularDrag = 1.0, Surface = true,\n";
    text += "          Crates = [{ Asset = \"" + SampleKitAssetPath("floater") + "\", Mesh = \"" + LevelFolder(level) +
            "/crate\", Position = [10.0, -6.0, 1.1], After = 2.0 }] }\n";
    text += "    ]\n";
    // A conveyor belt below the yard (out of the player's sight, where the
    // animated kinds stand too) with a crate dropped onto its west end: the
    // belt's material moves what lies on it east.
    text += "    Belt = { Mesh = \"" + LevelFolder(level) + "/belt\", Position = [16.0, -16.0, -30.0],\n";
    text += "        Crate = { Asset = \"" + SampleKitAssetPath("crate") + "\", Mesh = \"" + LevelFolder(level) +
            "/crate\", Position = [14.6, -16.0, -29.9] } }\n";
    // A premade barrel beside the crates: a static mesh carrying the kit
    // asset's one body, fixed, beside its own.
    text += "    PremadeObjects = [{ Name = \"barrel\", Asset = \"" + SampleKitAssetPath("barrel") +
            "\", Position = [-5.5, -2.5, 0.0] }]\n";
    // A physics trigger over the basin and a step beyond its rim, reporting
    // what enters: the crate dropped into the water, the player walking up.
    text += "    PhysicsTriggers = [{ Name = \"basin\", Position = [10.0, -6.0, 0.5], Size = [11.0, 11.0, 3.0] }]\n";
    // The sample creature on the open floor in the player's start view (north
    // of the ragdoll, the flare's light behind it), its head turned
    // toward a box on the floor beside it (its y axis aims), a small box
    // carried on its right hand's weapon point. It stands 0.15 above the
    // floor with its left foot on an IK blocker of that height: the leg IK
    // lowers its body until the right foot meets the floor. Its script
    // makes it an NPC that aims at the box 2.5 s after the load and 4.2 s
    // after it walks to the navigation probe's goal beyond the landing's
    // wall. The player's shots take its health (four of them kill it, and
    // it falls); a player within Chase draws it on, and within Strike's
    // reach it strikes the player.
    text += "    Creatures = [\n";
    text += "        { Rig = \"" + SampleCreatureRigPath() + "\", Position = [9.0, 15.0, 0.15], Heading = 0.0,\n";
    text += "          LookAt = { Bone = \"Head\", Target = [10.5, 17.0, 0.25], Aim = 1, Up = 2, Speed = 2.0 },\n";
    text += "          Carry = { Attachment = \"RightHandWeapon\" },\n";
    text += "          BlendTree = \"gameplay/const/SampleCreatureBlendTree.nut\",\n";
    text += "          IK = { Tables = \"gameplay/const/SampleCreatureIK.nut\",\n";
    text += "                 Blocker = { Id = 1, Position = [9.12, 15.0, 0.15], Width = 0.3, Depth = 0.5 } },\n";
    text += "          Aim = { After = 2.5, Set = \"Aim\" }, Goal = { Position = [2.0, 11.0, 0.0], After = 4.2 },\n";
    text += "          Health = 100.0, Strike = { Reach = 1.6, Damage = 15.0, Every = 1.0, Chase = 5.0 } }\n";
    text += "    ]\n";
    // Its NPC sees the player within 28 m (from the spawn point it is out
    // of sight) and speaks in the voice "npc" (the level bank's
    // "level/npc/..." lines); the combat music plays while it sees the
    // player and fades three seconds after it last lost sight of it.
    text += "    NpcSenses = { Sight = 28.0, Voice = \"npc\", CombatMusic = { Event = \"music/combat/stems\","
            " Calm = 3.0 } }\n";
    // The sample prop, a machine whose lid opens by name (its blend tree a
    // simplified one) a second and a half after the load, on the floor
    // beside the creature; both machines are drawn with the prop's own mesh.
    text += "    Machines = [\n";
    text += "        { Rig = \"" + SamplePropRigPath() + "\", Mesh = \"" + SamplePropRigPath() +
            "\", Position = [15.5, 12.0, 0.0], Heading = 90.0,\n";
    text += "          BlendTree = \"gameplay/const/SamplePropBlendTree.nut\",\n";
    text += "          Play = { Animation = \"open\", After = 1.5 } },\n";
    // The camera rig's stand-in (the prop's rig under a camera blend tree),
    // 6 m north of the breakable box, whose explosion shakes it.
    text += "        { Rig = \"" + SamplePropRigPath() + "\", Mesh = \"" + SamplePropRigPath() +
            "\", Position = [-8.0, -4.0, 0.0], Heading = 0.0,\n";
    text += "          BlendTree = \"gameplay/const/SampleCameraBlendTree.nut\" }\n";
    text += "    ]\n";
    // A chest of the sample prop near the spawn point, a solid animated
    // obstacle whose lid opens by name.
    // It holds the level's one secret: the player opens it from within
    // Reach, with the use key.
    text += "    Chest = { Rig = \"" + SamplePropRigPath() + "\", BlendTree = \"gameplay/const/SamplePropBlendTree.nut\","
            " Position = [-2.0, -12.0, 0.0], Reach = 2.5, Secret = true }\n";
    // The level script's cutscene actor, stationary gun, attachment and
    // wings (sample props, each on an agent of its own), in a row well
    // under the floor, out of every view.
    text += "    AnimatedKinds = { Position = [-16.0, 16.0, -30.0] }\n";
    // A cable hanging between the posts, below the lightning: a curve from
    // the one post's side down through the middle to the other's.
    text += "    Cable = { Position = [19.0, 5.0, 0.0], Points = [[0.0, 0.1, 4.0], [0.0, 1.0, 3.4], [0.0, 1.9, 4.0]] }\n";
    // A mirror on the east wall's inner face, beside the glass pane beyond
    // it, facing west into the yard (its z axis turned to -x); the mirror
    // prop is its frame.
    text += "    Mirror = { Position = [19.45, 8.5, 1.5], Orientation = [0.0, 0.7071068, 0.0, 0.7071068] }\n";
    // A proxy of the sample prop's skeleton: a fixed crate beside the
    // machine whose physics system controller stands for the prop's rig.
    text += "    Proxy = { Asset = \"" + SampleKitAssetPath("crate") + "\", Mesh = \"" + LevelFolder(level) +
            "/crate\", Rig = \"" + SamplePropRigPath() + "\", Attachment = \"Lid\", Position = [14.0, 14.0, 0.0] }\n";
    // The flyer's body and blend tree: it glides, and beats its wings as it
    // speeds up.
    text += "    Flyer = { Rig = \"" + SampleFlyerRigPath() +
            "\", BlendTree = \"gameplay/const/SampleFlyerBlendTree.nut\" }\n";
    // The lift by the landing (SampleLift.h).
    text += SampleLiftDescription(level);
    // The gun fires its flamethrower for a second every three seconds.
    text += "    Flamethrower = { Every = 3.0, Burst = 1.0, Points = 4, Length = 1.5 }\n";
    // Where the player starts: the open floor in the south, facing a little
    // east of north along the floor at the crates (left), the creature and
    // the ragdoll (ahead, past the ramp's landing), the basin and the posts
    // (right); the camera is the player's eyes.
    text += "    SpawnPoint = { Position = [2.0, -17.0, 0.0], Heading = 10.0, Health = 100.0 }\n";
    // The bolt between the posts strikes whoever comes within Reach of the
    // line between their feet, Damage a second, as the HUD's health shows.
    text += "    Hazards = [{ Name = \"lightning\", From = [19.0, 5.0, 4.5], To = [19.0, 7.0, 4.5], Reach = 2.0,"
            " Damage = 50.0, Bolt = 0 }]\n";
    // The way out: a gate on the east wall's inner face by the basin, its
    // lamp red while it stays shut and green once the objectives are done;
    // reaching it then ends the level.
    text += "    Exit = { Mesh = \"" + LevelFolder(level) + "/gate\", Position = [19.5, -8.0, 0.0], Reach = 1.5,"
            " Lamp = { Position = [19.1, -8.0, 2.85], Shut = [1.0, 0.12, 0.08], Open = [0.2, 1.0, 0.35] } }\n";
    // The sky box, hung on the camera's sky anchor (flat: it keeps its
    // height while the camera moves).
    text += "    Sky = { Mesh = \"" + LevelFolder(level) + "/sky\", Flat = true }\n";
    // A free-standing wall west of the basin, with an occluder on its east
    // face, and a bank of fog over the basin.
    text += "    Props = [\n";
    text += "        { Mesh = \"" + LevelFolder(level) + "/screen\", Position = [0.0, 0.0, 0.0] },\n";
    text += "        { Mesh = \"" + LevelFolder(level) + "/pane\", Position = [23.0, 8.0, 0.0] },\n";
    text += "        { Mesh = \"" + LevelFolder(level) + "/mirror\", Position = [19.5, 8.5, 0.0] },\n";
    // Two posts on the floor in the player's start view, a bolt of
    // lightning between their tops (below).
    text += "        { Mesh = \"" + LevelFolder(level) + "/post\", Position = [19.0, 5.0, 0.0] },\n";
    text += "        { Mesh = \"" + LevelFolder(level) + "/post\", Position = [19.0, 7.0, 0.0] },\n";
    // The water mask over the basin (written with the level's water mesh).
    text += "        { Mesh = \"" + LevelFolder(level) + "/water_mask\", Position = [0.0, 0.0, 0.0] }\n";
    text += "    ]\n";
    text += "    FogVolumes = [\n";
    text += "        { Position = [10.0, -6.0, 0.5], Scale = [4.0, 4.0, 1.5], Color = [0.7, 0.75, 0.8], Density = 0.3 }\n";
    text += "    ]\n";
    // Rain over the floor in the player's start view (its records reach the
    // frame; nothing draws rain yet).
    text += "    RainBoxes = [\n";
    text += "        { Position = [20.0, 10.0, 2.5], Size = [3.0, 3.0, 2.5], FallTexture = \"textures/fx/rain_fall\","
            " FallSpeed = 2.0 }\n";
    text += "    ]\n";
    text += "    Occluders = [\n";
    text += "        { Name = \"screen\", Polygons = [[[0.5, -5.0, 0.0], [0.5, 1.5, 0.0], [0.5, 1.5, 4.5],"
            " [0.5, -5.0, 4.5]]] }\n";
    text += "    ]\n";
    // A small looping fountain of soft drops fading from warm white to blue,
    // on the open floor far in the player's start view, its drops bouncing
    // on the floor; simulated while unseen.
    text += "    ParticleEmitters = [\n";
    text += "        { Position = [-2.0, 12.0, 0.5], ParticlesMax = 64, Rate = 30.0, LifeTime = [1.0, 1.5], Speed = 4.0,"
            " Cone = 15.0, Size = 0.08, AlwaysSimulate = true, Physics = 1.0, Bounciness = [0.3, 0.5],"
            " Wind = 0.5, Texture = \"" + SampleTextureName("sample_droplet") + "\",\n";
    text += "          ColorCurve = \"<curve_color><curve id='alpha' use_x_as_time='1'><node position='(0,1)'/>"
            "<node position='(1,0)'/></curve><curve id='color' use_x_as_time='1'><node position='(0,1,0.9,0.7)'/>"
            "<node position='(1,0.3,0.5,1)'/></curve></curve_color>\" },\n";
    // Small tufts tossed up beside the fountain, drawn as instances of the
    // plant tuft mesh (its material allows instanced drawing).
    text += "        { Position = [-2.0, 14.0, 0.5], ParticlesMax = 12, Rate = 6.0, LifeTime = [1.5, 2.0], Speed = 3.0,"
            " Cone = 25.0, Size = 0.3, AlwaysSimulate = true, Geometry = \"" + LevelFolder(level) + "/tuft\" }\n";
    text += "    ]\n";
    // Over the floor in the player's start view: a shadowed spot light
    // pointing down (its y axis turned to -z), a warm point light near the
    // creature, and a reflection probe boxed over that part of the floor.
    text += "    Lights = [\n";
    text += "        { Type = 1, Position = [22.0, 10.0, 4.0], Orientation = [0.7071068, 0.0, 0.0, 0.7071068],"
            " Color = [1.0, 0.9, 0.75], Intensity = 2.0, Range = 8.0, InnerRange = 2.0, Hotspot = 0.35,"
            " Falloff = 0.6, CastShadows = true },\n";
    text += "        { Type = 0, Position = [24.0, 6.0, 1.5], Color = [1.0, 0.6, 0.3], Intensity = 1.5, Range = 5.0,"
            " InnerRange = 1.0 }\n";
    text += "    ]\n";
    text += "    EnvMaps = [\n";
    text += "        { Name = \"textures/generated/sample_floor\", Position = [22.0, 8.0, 1.0],"
            " ClipBoxSize = [8.0, 8.0, 3.0] }\n";
    text += "    ]\n";
    // A bolt of lightning between the posts' tops: always visible (its
    // flicker and arms still vary), bluish white, tracing nothing.
    text += "    Lightnings = [\n";
    text += "        { Position = [19.0, 5.0, 4.5], Start = [0.0, 0.0, 0.0], End = [0.0, 2.0, 0.0],\n";
    text += "          Template = { texture = \"textures/fx/lightning_bolt\", BackgroundTexture = true,"
            " BeamTexture = true, ArmsTexture = true, lightningsNumber = 2, segmentLength = 0.5,"
            " segmentMaxMoveDist = 0.08, startRadius = 0.03, endRadius = 0.03,"
            " startMoveSpeed = { X = 0.5, Y = 1.0 }, endMoveSpeed = { X = 0.5, Y = 1.0 },"
            " visibleTime = { X = 1.0, Y = 1.0 }, hiddenTime = { X = 0.0, Y = 0.0 }, armSize = 0.12,"
            " armTimeBetween = { X = 0.1, Y = 0.3 }, armLifeTime = { X = 0.2, Y = 0.4 },"
            " armBlendOutTime = { X = 0.2, Y = 0.2 }, armScale = { X = 0.5, Y = 1.0 },"
            " armPosition = { X = 0.1, Y = 0.9 }, armAngle = { X = 0.7853982, Y = 1.5707964 },"
            " segmentWidth = 0.04, segmentWidthScaleAtStart = 1.0, segmentLengthScale = 999999.875,"
            " segmentMoveTime = { X = 0.01, Y = 0.05 }, segmentNotMoveTime = { X = 0.1, Y = 0.3 },"
            " segmentShowTime = { X = 0.01, Y = 0.02 }, segmentBlendTime = { X = 0.1, Y = 0.1 },"
            " movingTexWidth = 0.08, movingTexturePerMeter = 0.5, movingTextureSpeed = 1.0,\n";
    text += "            BeamColorCurve = \"<curve_color><curve id='alpha' use_x_as_time='1'><node position='(0,1)'/>"
            "<node position='(1,1)'/></curve><curve id='color' use_x_as_time='1'><node position='(0,0.7,0.85,1)'/>"
            "<node position='(1,0.7,0.85,1)'/></curve></curve_color>\", BeamColorTime = 1.0 } }\n";
    text += "    ]\n";
    // A warm glow hanging over the floor beside the posts, flickering a
    // little, fading with how much of the 8-pixel square around it is in
    // view, its beam shining down to the floor (its y axis turned to -z),
    // its lens flare the "lamp" definition of data/scripts/gameplay/const/
    // LensFlareDefinitions.nut.
    text += "    Flares = [\n";
    text += "        { Position = [20.0, 13.0, 3.5], Orientation = [0.7071068, 0.0, 0.0, 0.7071068],"
            " Texture = \"textures/fx/flare_glow\", Size = [0.8, 0.8], Color = [1.0, 0.85, 0.6], Intensity = 1.0,"
            " Distance = [0.5, 1.5, 60.0, 80.0], Flicker = [1, 6.0, 0.15], QuerySize = 8,\n";
    text += "          Beam = { Texture = \"textures/fx/flare_beam\", Size = [0.6, 1.75], Offset = 0.0,"
            " Color = [1.0, 0.85, 0.6], Intensity = 0.6, BlendMode = 1 },\n";
    text += "          LensFlare = { Name = \"lamp\", Intensity = 1.0 } }\n";
    text += "    ]\n";
    // An Animatix screen laid over the glass pane's texture layout, in the
    // player's start view (it draws nothing until a 2D animation manager
    // gives it its object).
    text += "    Panels = [\n";
    text += "        { Object = \"screens/sample_panel\", Mesh = \"" + LevelFolder(level) + "/pane\","
            " Position = [23.0, 8.0, 0.0], Start = true }\n";
    text += "    ]\n";
    // Daylight: a soft ambient and a sun from the west-south-west, half
    // way up the sky, so that the walls and crates throw their shadows
    // across the floor in the player's start view (east, to the right).
    // A soft glow on what the sun lights brightest.
    text += "    Lighting = { Ambient = [0.3, 0.32, 0.36], Sun = { Pitch = 45.0, Yaw = 70.0, Intensity = 1.2,"
            " Color = [1.0, 0.95, 0.85] },\n"
            "        Glow = { Threshold = 3.0, Radius = 2.0, Tint = [1.0, 0.95, 0.85], Intensity = 0.15 } }\n";
    // Each map state's own look, set when the level switches to it: dusk
    // brings a low, warm sun from the west-north-west, whose long shadows
    // reach across the yard, a dim blue ambient and a sky dimmed toward
    // orange.
    text += "    MapStateLooks = {\n";
    text += "        day = { Lighting = { Ambient = [0.3, 0.32, 0.36], Sun = { Pitch = 45.0, Yaw = 70.0, Intensity = 1.2,"
            " Color = [1.0, 0.95, 0.85] } }, Sky = [1.0, 1.0, 1.0] }\n";
    text += "        dusk = { Lighting = { Ambient = [0.08, 0.08, 0.13], Sun = { Pitch = 12.0, Yaw = 110.0,"
            " Intensity = 0.7, Color = [1.0, 0.55, 0.3] } }, Sky = [0.55, 0.36, 0.3] }\n";
    text += "    }\n";
    text += "}\n";
    return text;
}

namespace
{
// How a material draws beyond its colour.
struct SMaterialLook
{
    // Drawn in the translucent pass (the shader "translucent"), where the
    // lit flag has it lit forward by the local lights.
    bool translucentLit = false;
    // The generated textures: "tiles" or "plaster" (with its normal map),
    // "sky" (the gradient, unlit, in the sky buckets); empty: colour alone.
    std::string surface;
    // Drawn with the first-person view's narrower field of view before the
    // level (the weapon kind, 1), marking its pixels so that nothing of the
    // level draws over them: arms and weapon never sink into a wall.
    bool firstPerson = false;
    // Shows the level's mirror: the scene the mirror pass draws, over the
    // colour (the material's mirror mode 2).
    bool mirror = false;
    // The velocity (world units a second) at which the surface moves what
    // lies on it, as a conveyor belt's does; zero for a still surface.
    Vec3 surfaceVelocity{0.0f, 0.0f, 0.0f};
    // A generated texture of its own (no normal map), tinted by the colour;
    // empty: none. Ignored with a surface.
    std::string diffuse;
};

// A material of colour, named by the path the material resource looks up.
CMaterialCache::SMaterialCacheEntry MaterialEntry(const std::string& materialPath, const Vec4& colour,
                                                  int32_t physicsType, const SMaterialLook& look = {})
{
    CMaterialRes::ParameterMap parameters;
    parameters[String("fColoring")] = colour;
    CMaterialRes::PropertyMap properties;
    properties[String("Generator")] = String(kTool);
    CMaterialCache::SMaterialCacheEntry entry;
    entry.name = CPath(String(materialPath.c_str())).ToString();
    SMaterialSettings settings;
    // Lit by the deferred lights, with the level's distance fog and mood
    // colour; casting into the sun's cascades (0x04) and the shadow maps of
    // the local lights (0x08).
    settings.Flags = 0x10 | 0x08 | 0x04 | 0x01 | 0x02;
    settings.ExtraValue = uint32_t(physicsType);
    settings.ExtraVector[0] = look.surfaceVelocity.x;
    settings.ExtraVector[1] = look.surfaceVelocity.y;
    settings.ExtraVector[2] = look.surfaceVelocity.z;
    if (look.translucentLit)
        properties[String("Name")] = String("translucent");
    if (look.firstPerson)
    {
        // Lit, with fog and mood colour, casting no shadow into the level.
        settings.ShaderType = 1;
        settings.Flags = 0x10 | 0x01 | 0x02;
    }
    if (look.mirror)
        settings.MirrorMode = 2;
    if (look.surface == "sky")
    {
        // The sky kind (9) draws in the sky buckets, unlit, without fog,
        // casting nothing.
        settings.ShaderType = 9;
        settings.Flags = 0;
        properties[String("Diffuse")] = String(SampleTextureName("sample_sky").c_str());
    }
    else if (!look.surface.empty())
    {
        properties[String("Diffuse")] = String(SampleTextureName("sample_" + look.surface).c_str());
        properties[String("Normal")] = String(SampleTextureName("sample_" + look.surface + "_n").c_str());
        properties[String("CustomParams")] = String("USE_NORMALMAP");
    }
    else if (!look.diffuse.empty())
        properties[String("Diffuse")] = String(SampleTextureName(look.diffuse).c_str());
    entry.data = CMaterialRes::Serialize(settings, parameters, properties);
    return entry;
}
} // namespace

void AppendSampleCreatureMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials)
{
    // The creature's boxes in a sandy brown; physics type 0: no level
    // geometry.
    materials.push_back(MaterialEntry(SampleCreatureMaterialPath(), Vec4(0.62f, 0.48f, 0.32f, 1.0f), 0));
}

void AppendSamplePropMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials)
{
    // The prop's boxes in a dark green, no level geometry either.
    materials.push_back(MaterialEntry(SamplePropMaterialPath(), Vec4(0.2f, 0.42f, 0.26f, 1.0f), 0));
}

void AppendSampleFlyerMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials)
{
    // The flyer's boxes in a slate blue, no level geometry either.
    materials.push_back(MaterialEntry(SampleFlyerMaterialPath(), Vec4(0.3f, 0.36f, 0.5f, 1.0f), 0));
}

void AppendSamplePlayerMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials)
{
    // The first-person arms in the sleeves of an olive field jacket, woven
    // and seamed; no level geometry.
    SMaterialLook look;
    look.firstPerson = true;
    look.diffuse = "sample_sleeve";
    materials.push_back(MaterialEntry(SamplePlayerMaterialPath(), Vec4(0.36f, 0.38f, 0.24f, 1.0f), 0, look));
}

void AppendSampleWeaponMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials)
{
    // Drawn as the arms that hold it are, in a darker gunmetal, every face
    // of its boxes framed by a darker edge so that its parts read apart.
    SMaterialLook look;
    look.firstPerson = true;
    look.diffuse = "sample_gunmetal";
    materials.push_back(MaterialEntry(SampleWeaponMaterialPath(), Vec4(0.24f, 0.25f, 0.27f, 1.0f), 0, look));
}

void AppendSampleRagdollMaterial(std::vector<CMaterialCache::SMaterialCacheEntry>& materials)
{
    // The ragdoll's boxes in a dull red, no level geometry either.
    materials.push_back(MaterialEntry(SampleRagdollMaterialPath(), Vec4(0.6f, 0.22f, 0.18f, 1.0f), 0));
}

bool WriteSampleLevel(const std::filesystem::path& programFolder, const std::string& level,
                      std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error)
{
    const std::filesystem::path folder = programFolder / LevelFolder(level);
    // A box mesh of the level and its material's cache entry.
    auto writeMesh = [&](const std::string& name, const std::string& material, const Vec4& colour,
                         const std::vector<AABB>& boxes, int32_t physicsType, const SMaterialLook& look = {}) {
        const SBoxMeshFiles files = BuildBoxMesh(name, material, boxes, {{"Generator", kTool}});
        if (!WriteWhole(folder / (name + ".metabin"), files.metadata, error) ||
            !WriteWhole(folder / (name + ".qnm"), files.data, error))
            return false;
        materials.push_back(MaterialEntry(LevelFolder(level) + "/materials/" + material, colour, physicsType, look));
        return true;
    };
    for (const SSampleArea& area : SampleAreas())
        if (!writeMesh(area.name, area.material, area.colour, area.boxes, area.physicsType, {false, area.surface}))
            return false;
    // The sky: a box far around the camera's sky anchor (the camera's
    // position at z 0), well inside the far plane, its gradient's horizon
    // at the anchor's height.
    {
        const SBoxMeshFiles sky = BuildSkyBoxMesh("sky", "sample_sky", Box(-1000, -1000, -1000, 1000, 1000, 1000));
        if (!WriteWhole(folder / "sky.metabin", sky.metadata, error) || !WriteWhole(folder / "sky.qnm", sky.data, error))
            return false;
        materials.push_back(MaterialEntry(LevelFolder(level) + "/materials/sample_sky", Vec4(1.0f, 1.0f, 1.0f, 1.0f), 0,
                                          {false, "sky"}));
    }
    // The crate as the kit asset's crate body sits in its model frame: a
    // cube of 0.8 standing on the origin.
    if (!writeMesh("crate", "sample_crate", Vec4(0.55f, 0.4f, 0.25f, 1.0f), {Box(-0.4f, -0.4f, 0, 0.4f, 0.4f, 0.8f)}, 1))
        return false;
    // The free-standing wall the description places as a prop.
    if (!writeMesh("screen", "sample_screen", Vec4(0.5f, 0.62f, 0.5f, 1.0f), {Box(0, -5, 0, 0.5f, 1.5f, 4.5f)}, 1,
                   {false, "plaster"}))
        return false;
    // A post the lightning runs between (placed twice as a prop).
    if (!writeMesh("post", "sample_post", Vec4(0.3f, 0.3f, 0.32f, 1.0f), {Box(-0.1f, -0.1f, 0, 0.1f, 0.1f, 4.5f)}, 1))
        return false;
    // The mirror's glass on the east wall's inner face: 2 m wide, from
    // 0.5 m to 2.5 m up, standing 5 cm off the wall (westward).
    if (!writeMesh("mirror", "sample_mirror", Vec4(0.75f, 0.78f, 0.8f, 1.0f), {Box(-0.05f, -1, 0.5f, 0, 1, 2.5f)}, 1,
                   {false, "", false, true}))
        return false;
    // The exit's gate on the east wall's inner face (its origin there, the
    // gate standing westward off it): a dark wooden leaf 2 m wide and 2.4 m
    // high in a frame of posts and a lintel, solid.
    if (!writeMesh("gate", "sample_gate", Vec4(0.3f, 0.2f, 0.12f, 1.0f),
                   {Box(-0.12f, -1.0f, 0, 0, 1.0f, 2.4f), Box(-0.25f, -1.25f, 0, 0, -1.0f, 2.65f),
                    Box(-0.25f, 1.0f, 0, 0, 1.25f, 2.65f), Box(-0.25f, -1.25f, 2.4f, 0, 1.25f, 2.65f)},
                   1))
        return false;
    // The lift's deck, a warm yellow; no level geometry: the path mover
    // carries the mesh alone.
    if (!writeMesh("lift", "sample_lift", Vec4(0.85f, 0.7f, 0.2f, 1.0f), {SampleLiftDeck()}, 0))
        return false;
    // A conveyor belt's plate, 4 x 1, its top at its origin, its surface
    // moving east at 1.5 m/s, with a stop at its east end (the surface
    // pushes along itself only, so the stop holds what arrives).
    {
        SMaterialLook belt;
        belt.surfaceVelocity = Vec3(1.5f, 0.0f, 0.0f);
        if (!writeMesh("belt", "sample_belt", Vec4(0.25f, 0.25f, 0.28f, 1.0f),
                       {Box(-2, -0.5f, -0.2f, 2, 0.5f, 0), Box(2, -0.5f, -0.2f, 2.3f, 0.5f, 0.6f)}, 1, belt))
            return false;
    }
    // A glass pane under the lights, drawn translucent and lit forward.
    if (!writeMesh("pane", "sample_pane", Vec4(0.6f, 0.8f, 0.9f, 0.4f), {Box(0, -1, 0, 0.1f, 1, 2)}, 0, {true, ""}))
        return false;
    if (!WriteText(folder / (level + ".nut"), SampleDescriptionScript(level), error))
        return false;
    return WriteText(programFolder / "data/levels/README.md",
                     "# Generated levels\n\nMade by `" + std::string(kTool) +
                         "` at build time from procedural boxes: each level folder holds its area meshes "
                         "(\".metabin\", \".qnm\"), its description script, its navigation mesh (\".navmesh\", "
                         "built by `tools/navtool` from the walkable surface levelgen writes) and the screen prop's "
                         "obstacle outline (\"screen.occluder\", written by `tools/navtool`). Do not edit; change "
                         "the generator.\n",
                     error);
}

bool WriteSampleBreakable(const std::filesystem::path& programFolder,
                          std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error)
{
    // The pieces' meshes sit where the kit asset's bodies do, named like
    // them, in the order of the part tree.
    std::vector<SBoxSubMesh> meshes;
    for (const SBreakableBoxPart& part : BreakableBoxParts())
    {
        const Vec3 centre(part.centre[0], part.centre[1], part.centre[2]);
        const Vec3 half(part.half[0], part.half[1], part.half[2]);
        meshes.push_back({part.name, {AABB(centre - half, centre + half)}, part.childCount});
    }
    const SBoxMeshFiles files = BuildBoxMeshTree(meshes, "sample_breakable", {{"Generator", kTool}});
    const std::string path = SampleKitAssetPath("breakable");
    if (!WriteWhole(programFolder / (path + ".metabin"), files.metadata, error) ||
        !WriteWhole(programFolder / (path + ".qnm"), files.data, error))
        return false;
    materials.push_back(MaterialEntry("data/physics/sample/materials/sample_breakable", Vec4(0.7f, 0.3f, 0.2f, 1.0f), 1));
    return true;
}

bool WriteSampleBarrel(const std::filesystem::path& programFolder,
                       std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error)
{
    const std::string path = SampleKitAssetPath("barrel");
    const SBoxMeshFiles files =
        BuildBoxMesh("barrel", "sample_barrel", {Box(-0.3f, -0.3f, 0, 0.3f, 0.3f, 0.9f)}, {{"Generator", kTool}});
    if (!WriteWhole(programFolder / (path + ".metabin"), files.metadata, error) ||
        !WriteWhole(programFolder / (path + ".qnm"), files.data, error))
        return false;
    materials.push_back(MaterialEntry("data/physics/sample/materials/sample_barrel", Vec4(0.25f, 0.35f, 0.55f, 1.0f), 1));
    return true;
}

SWalkableSurface SampleWalkableSurface()
{
    std::vector<AABB> boxes;
    std::vector<SWalkableSlope> slopes;
    for (const SSampleArea& area : SampleAreas())
    {
        boxes.insert(boxes.end(), area.boxes.begin(), area.boxes.end());
        slopes.insert(slopes.end(), area.walkableSlopes.begin(), area.walkableSlopes.end());
    }
    return BuildWalkableSurface(boxes, slopes, kHeadroom);
}

bool WriteSampleWalkableSurface(const std::filesystem::path& objPath, const std::string& level, std::string& error)
{
    const std::string comment = "Made by " + std::string(kTool) + ": the walkable surface of the sample level \"" +
                                level + "\", for navtool build.\nGenerated at build time; edit the generator.";
    return WriteText(objPath, WalkableSurfaceObj(SampleWalkableSurface(), comment), error);
}

bool WriteMaterialCache(const std::filesystem::path& programFolder,
                        const std::vector<CMaterialCache::SMaterialCacheEntry>& entries, std::string& error)
{
    return WriteWhole(programFolder / "data" / CMaterialCache::kFileName, CMaterialCache::Write(entries), error);
}
