#include "tools/levelgen/SampleLift.h"

#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/WalkableSurface.h"
#include "tools/levelgen/WholeFile.h"

AABB SampleLiftDeck() { return AABB(Vec3(-1.5f, -1.0f, -0.2f), Vec3(1.5f, 1.0f, 0.0f)); }

std::string SampleLiftDescription(const std::string& level)
{
    const std::string folder = LevelFolder(level);
    // Against the landing's north face: the deck's top 0.2 above the floor
    // at the bottom and level with the landing at the top. It starts soon
    // after the load, makes its two trips and parks before the NPC's walk
    // (whose paths the lift's navigation, while on, would take away). Its
    // zone reaches north over the NPC's goal by the lift's foot, and its
    // link joins that spot and the landing.
    return "    Lift = { Mesh = \"" + folder + "/lift\", Navigation = \"" + folder +
           "/lift\", Bottom = [2.0, 9.05, 0.2], Top = [2.0, 9.05, 2.0],\n"
           "        Trip = 1.0, Stop = 0.4, Trips = 2, After = 0.3,\n"
           "        Zone = { Points = [[-1.5, -1.0], [1.5, -1.0], [1.5, 2.7], [-1.5, 2.7]], Bottom = -1.5, Height = 3.0 },\n"
           "        Link = { From = [2.0, 11.3, 0.0], To = [2.0, 7.0, 2.0], Action = 131, Cost = 1.0 } }\n";
}

bool WriteSampleLiftWalkableSurface(const std::filesystem::path& objPath, const std::string& level,
                                    std::string& error)
{
    // Headroom enough for any agent: nothing stands over the deck.
    const SWalkableSurface deck = BuildWalkableSurface({SampleLiftDeck()}, {}, 2.0f);
    const std::string comment = "Made by tools/levelgen: the walkable deck of the sample level \"" + level +
                                "\"'s lift, in the lift's frame, for navtool build.\nGenerated at build time; edit "
                                "the generator.";
    return WriteText(objPath, WalkableSurfaceObj(deck, comment), error);
}
