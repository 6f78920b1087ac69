/*
 * Holds the layer tables and packs fields into the 32-bit filter word. One macro list is expanded
 * twice, into the table and into a row count checked at compile time. The setters change nothing
 * in place: each returns a new word, so calls can be chained to fill one field after another.
 */
#include "physics/PhysicsLayers.h"

// GetLayerLabel indexes this by layer number, so the rows must stay in layer order; the assertion
// below checks their count, not their order.
const SPhysicsLayerInfo g_PhysicsLayers[PHYSICS_LAYER_COUNT] = {
#define CORV_PHYSICS_LAYER_ROW(layer, script, label, mask) {layer, script, label, mask},
    CORV_PHYSICS_LAYERS(CORV_PHYSICS_LAYER_ROW)
#undef CORV_PHYSICS_LAYER_ROW
};

namespace
{
#define CORV_PHYSICS_LAYER_ONE(layer, script, label, mask) +1
// Each row expands to +1. Without this check a missing row would leave a zero-filled entry at the
// end.
constexpr uint32_t LayerRows = 0 CORV_PHYSICS_LAYERS(CORV_PHYSICS_LAYER_ONE);
#undef CORV_PHYSICS_LAYER_ONE
static_assert(LayerRows == PHYSICS_LAYER_COUNT, "one row per layer");
} // namespace

// A pair is listed in one direction: 3 with 1 is here, 1 with 3 is not, though both layers' masks
// name each other.
const SLayerPair g_LayerPairs[LAYER_PAIR_COUNT] = {
    {3, 1},   {3, 5},   {3, 27},  {3, 7},   {3, 26},  {1, 1},   {1, 5},   {1, 27},  {1, 7},   {1, 26},  {2, 7},
    {2, 26},  {7, 4},   {26, 5},  {7, 27},  {26, 27}, {5, 5},   {27, 27}, {27, 5},  {28, 3},  {28, 5},  {8, 3},
    {8, 5},   {8, 1},   {8, 30},  {8, 17},  {8, 19},  {8, 21},  {8, 20},  {10, 3},  {10, 5},  {10, 30}, {10, 17},
    {10, 19}, {10, 22}, {10, 20}, {10, 12}, {18, 18}, {18, 5},  {18, 7},  {18, 26}, {18, 30}, {18, 22}, {18, 20},
    {18, 25}, {25, 25}, {14, 14}, {14, 3},  {14, 5},  {14, 27}, {14, 7},  {14, 26}, {14, 1},  {17, 17}, {17, 14},
    {17, 3},  {17, 5},  {17, 27}, {17, 7},  {17, 26}, {17, 1},  {30, 30}, {30, 3},  {30, 1},  {30, 5},  {30, 27},
    {30, 7},  {30, 26}, {30, 14}, {30, 17}, {19, 1},  {19, 2},  {19, 27}, {19, 18}, {19, 5},  {19, 30}, {19, 7},
    {19, 26}, {26, 26}, {7, 7},   {9, 3},   {9, 5},   {9, 27},  {9, 14},  {9, 17},
};

// The mask keeps the shift below 32, where it is defined; layer 33 gives the bit of layer 1.
uint32_t LayerBit(uint32_t layer) { return 1u << (layer & 31); }

uint32_t SetFilterLayerFromBits(uint32_t word, uint32_t layerBits)
{
    // For example, word 0x20003 with layer bit 0x100 gives 0x20008.
    return (word & 0xFFFFFFE0u) + LowestSetBitIndex(layerBits);
}

// The layer is not masked, unlike the ids below, so a value above 31 would spill into the
// sub-system id.
uint32_t SetFilterLayer(uint32_t word, uint32_t layer) { return (word & 0xFFFF7FE0u) | layer; }

uint32_t SetFilterSystemGroup(uint32_t word, uint32_t group) { return (group << 16) | (word & 0x7FFFu); }

// Id 3 lands in bits 5-9 as 0x60.
uint32_t SetFilterSubSystemId(uint32_t word, uint32_t id) { return (word & 0xFFFF7C1Fu) | ((id & 31) << 5); }

uint32_t SetFilterDontCollideWith(uint32_t word, uint32_t id) { return (word & 0xFFFF03FFu) | ((id & 31) << 10); }

const char* GetLayerLabel(int32_t layer)
{
    if (layer < 0 || layer >= int32_t(PHYSICS_LAYER_COUNT))
        return "inv";
    return g_PhysicsLayers[layer].label;
}
