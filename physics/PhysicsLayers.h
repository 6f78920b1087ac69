#pragma once
// The 32 collision layers and the filter word.
//
// A layer is a number 0 to 31; scripts and most callers name it by its bit
// 1 << layer (the script enum EPhysicsLayer). Every body, phantom and ray
// carries one 32-bit filter word:
//
//   bits  0-4   layer
//   bits  5-9   sub-system id
//   bits 10-14  don't-collide-with id (a sub-system id of the same group)
//   bit   15    always 0 (the setters clear it)
//   bits 16-31  system group (0: none)
//
// Layer 0 collides with every layer. The other pairs are the rows of the
// layer table below, enabled by ApplyLayerMatrix in the order of
// g_LayerPairs; the pair (8 "player", 1 "rag") only while
// p_enable_dead_body_collision is on. Pure data and functions; any thread.

#include <cstdint>

// X(layer, script name or nullptr, debug label, the layers it collides with
// besides layer 0, as a bit set)
#define CORV_PHYSICS_LAYERS(X)                                                                                       \
    X(0, "EPL_System", "sys", 0xFFFFFFFFu)                                                                           \
    X(1, "EPL_Ragdolls", "rag", 0x4C0A41AAu)                                                                         \
    X(2, "EPL_RagdollsKeyFramed", "rag kf", 0x04080080u)                                                             \
    X(3, "EPL_LevelStatic", "stic", 0x5C0247A2u)                                                                     \
    X(4, "EPL_LevelDynamic", "dyn", 0x00000080u)                                                                     \
    X(5, "EPL_LevelDynamicLowRes", "dyn lr", 0x5C0E472Au)                                                            \
    X(6, "EPL_Projectile", "proj", 0x00000000u)                                                                      \
    X(7, "EPL_ProjectileLowRes", "proj lr", 0x480E409Eu)                                                             \
    X(8, "EPL_Player", "player", 0x403A002Au)                                                                        \
    X(9, "EPL_RagdollsAttachments", "rag Att", 0x08024028u)                                                          \
    X(10, "EPL_Character", "char", 0x405A1028u)                                                                      \
    X(11, "EPL_NoCollisionsShootable", "Shoot NoC", 0x00000000u)                                                     \
    X(12, "EPL_RagdollsWeapon", "weapon", 0x00000400u)                                                               \
    X(13, "EPL_CharacterAttachments", "char att", 0x00000000u)                                                       \
    X(14, "EPL_CharacterAttachmentsLowRes", "char att lr", 0x4C0242AAu)                                              \
    X(15, nullptr, "inv", 0x00000000u)                                                                               \
    X(16, "EPL_LevelStaticObstacles", "obstacle", 0x00000000u)                                                       \
    X(17, "EPL_LevelStaticObstaclesLowRes", "obstacle lr", 0x4C0247AAu)                                              \
    X(18, "EPL_CharacterRagdoll", "char rag", 0x465C00A0u)                                                           \
    X(19, nullptr, "phantom", 0x4C0405A6u)                                                                           \
    X(20, "EPL_LevelBlockerPlayerAndCharacter", "block P&C", 0x00040500u)                                            \
    X(21, "EPL_LevelBlockerPlayer", "block P", 0x00000100u)                                                          \
    X(22, "EPL_LevelBlockerCharacter", "block C", 0x00040400u)                                                       \
    X(23, "EPL_NoCollisions", "NoC", 0x00000000u)                                                                    \
    X(24, "EPL_LevelStaticNoCollision", "Static NoC", 0x00000000u)                                                   \
    X(25, "EPL_CharacterGhost", "ghost", 0x02040000u)                                                                \
    X(26, "EPL_RagdollWithRagdoll", "rag&rag", 0x4C0E402Eu)                                                          \
    X(27, "EPL_PickableLowRes", "pick lr", 0x4C0A42AAu)                                                              \
    X(28, "EPL_OnlyWithStaticGeometry", "inv", 0x00000028u)                                                          \
    X(29, nullptr, "block rain", 0x00000000u)                                                                        \
    X(30, "EPL_LevelDynamicRagdoll", "dyn rag", 0x4C0E45AAu)                                                         \
    X(31, nullptr, "fluids", 0x00000000u)

struct SPhysicsLayerInfo
{
    uint32_t layer;
    const char* scriptName;
    const char* label;
    // The table's "collides with" row (layer 0 excluded but for itself).
    uint32_t collidesWith;
};

constexpr uint32_t PHYSICS_LAYER_COUNT = 32;
extern const SPhysicsLayerInfo g_PhysicsLayers[PHYSICS_LAYER_COUNT];

// The layer pairs ApplyLayerMatrix enables, in order.
struct SLayerPair
{
    uint8_t a;
    uint8_t b;
};
constexpr uint32_t LAYER_PAIR_COUNT = 85;  // the dead-body pair among them
extern const SLayerPair g_LayerPairs[LAYER_PAIR_COUNT];
// The pair enabled only while p_enable_dead_body_collision is on.
constexpr SLayerPair DEAD_BODY_PAIR = {8, 1};

// Layer masks of the script enum.
enum EPhysicsLayerMask : uint32_t
{
    PLM_ALL_CHARACTERS = 0x40400u,
    PLM_ALL_HARD_GEOMETRY = 0x40000018u,
    PLM_ALL_LEVEL_GEOMETRY = 0x44012018u,
    PLM_ALL_LEVEL_GEOMETRY_AND_CREATURES = 0x44052a1eu,
    PLM_ALL_VISIBILITY = 0x40010018u,
    PLM_ALL_VISIBILITY_AND_CREATURES = 0x4005021eu,
};

// ---- Word operations

// Index of the lowest set bit; 32 for 0. Turns a layer bit into a layer.
constexpr uint32_t LowestSetBitIndex(uint32_t bits)
{
    if (bits == 0)
        return 32;
    uint32_t index = 0;
    while ((bits & 1u) == 0)
    {
        bits >>= 1;
        ++index;
    }
    return index;
}
// The layer of water volumes and other phantoms, from its bit 0x80000: a
// compile-time constant, so no start-up order can read it unset.
inline constexpr uint32_t g_PhantomLayer = LowestSetBitIndex(0x80000u);
// 1 << (layer & 31).
uint32_t LayerBit(uint32_t layer);
// The layer field replaced by LowestSetBitIndex(layerBits), bits 5-31
// kept. Callers pass at least one layer bit (0 would pack 32 into the
// field, carrying into the sub-system id).
uint32_t SetFilterLayerFromBits(uint32_t word, uint32_t layerBits);
// (word & 0xFFFF7FE0) | layer.
uint32_t SetFilterLayer(uint32_t word, uint32_t layer);
// (group << 16) | (word & 0x7FFF).
uint32_t SetFilterSystemGroup(uint32_t word, uint32_t group);
// Sub-system id replaced; group, don't-collide-with id and layer kept; bit
// 15 cleared.
uint32_t SetFilterSubSystemId(uint32_t word, uint32_t id);
// Don't-collide-with id replaced; the rest kept; bit 15 cleared.
uint32_t SetFilterDontCollideWith(uint32_t word, uint32_t id);
// The table's label; "inv" outside 0 to 31.
const char* GetLayerLabel(int32_t layer);

inline uint32_t GetFilterLayer(uint32_t word) { return word & 31; }
inline uint32_t GetFilterSubSystemId(uint32_t word) { return (word >> 5) & 31; }
inline uint32_t GetFilterDontCollideWith(uint32_t word) { return (word >> 10) & 31; }
inline uint32_t GetFilterSystemGroup(uint32_t word) { return word >> 16; }
