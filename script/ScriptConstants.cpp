/*
 * Holds the fixed list of constants and enums that the engine gives to scripts, and the code that
 * turns it into either live script tables or script source text. ExportScriptConstants picks the
 * exporter for the mode, and ExportScriptConstantList walks the list and turns each entry into one
 * call on it. Enums are flat in the list: a begin entry, its members, then an end entry, so the
 * order of entries carries meaning and both exporters depend on it. The file exporter keeps no
 * state but its writer, while the runtime one remembers the table of the enum that is open.
 */
#include "script/ScriptConstants.h"

#include "filesystem/FileSystem.h"

namespace
{
// The texture extensions ".anim", ".dds", ".png", ".tga", ".jpg", each put in
// front of the text before it as "*" + extension + ";".
constexpr const char* kTextureExtensions = "*.jpg;*.tga;*.png;*.dds;*.anim;";

// The kinds map one to one to the exporter calls made in ExportScriptConstantList. Enum members
// have an integer kind only, so a float or string member would need a new kind here, a case in
// that switch and an exclusion in CountTopLevel, which would otherwise count it as a top-level
// name.
enum class EConstKind : uint8_t { Int, UInt, Float, Bool, String, BeginEnum, EnumInt, EndEnum };

// One row of the list. The kind decides which value field is read: integer for Int, UInt, Bool and
// EnumInt, real for Float, text for String. The other fields are ignored and hold 0, 0.0f or
// nullptr.
struct SConstEntry
{
    EConstKind kind;
    // For BeginEnum this is the name of the enum itself. It is nullptr for EndEnum, whose export
    // call takes no name.
    const char* name;
    // 64 bits wide so that one field holds both -1 for INVALID_ID and 4294967295 for
    // TRANSFORM_INVALID_ID; the export loop narrows it to 32 bits according to the kind. For a
    // Bool, any value but 0 counts as true.
    int64_t integer;
    float real;
    const char* text;
};

// Rows are exported top to bottom. Each BeginEnum needs its EndEnum before the next top-level row.
// Member names may repeat across enums, as DEFAULT does, since each enum has its own scope. The
// All_ rows in EPhysicsLayer are sums of layer bits written as plain numbers: All_Characters is
// 1024 + 262144 = 263168 (EPL_Character and EPL_CharacterRagdoll), and All_HardGeometry is 8 + 16
// + 1073741824 = 1073741848. A changed layer bit therefore has to be carried into these sums as
// well.
constexpr SConstEntry kEntries[] = {
    {EConstKind::Int, "INVALID_ID", -1, 0.0f, nullptr},
    {EConstKind::Bool, "IS_EDITOR_SUPPORTED", 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ESteeringConstants", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "SPEED_MULTIPLIER", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DECELERATION_DISTANCE", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "TURNING_RATE", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "BASE_STEERING_WEIGHT", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "ACCELERATION", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "AVOID_WALLS_DIST", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "MAX_DESIRED_MOVESPEED", 6, 0.0f, nullptr},
    {EConstKind::EnumInt, "IMPORTANCE_PATHFOLLOW", 7, 0.0f, nullptr},
    {EConstKind::EnumInt, "IMPORTANCE_AVOIDWALLS", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "IMPORTANCE_AVOIDAGENTS", 9, 0.0f, nullptr},
    {EConstKind::EnumInt, "IMPORTANCE_AVOIDDEBRIS", 10, 0.0f, nullptr},
    {EConstKind::EnumInt, "BLENDED_TURNS_MIN_ANGLE", 12, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EButton", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "JUMP", 10, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVE_FORWARD", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVE_BACK", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVE_LEFT", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVE_RIGHT", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "SPRINT", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "ATTACK1", 12, 0.0f, nullptr},
    {EConstKind::EnumInt, "ATTACK2", 13, 0.0f, nullptr},
    {EConstKind::EnumInt, "ATTACK3", 14, 0.0f, nullptr},
    {EConstKind::EnumInt, "CROUCH", 11, 0.0f, nullptr},
    {EConstKind::EnumInt, "SPRINT", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "FAST_ATTACK", 17, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ELinetestFlags", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEFAULT", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "CREATURES", 65536, 0.0f, nullptr},
    {EConstKind::EnumInt, "NO_STARTPOINT_Z", 262144, 0.0f, nullptr},
    {EConstKind::EnumInt, "NO_ENDPOINT", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "NO_GEOMETRY", 131072, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_GROUPS", 128, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::UInt, "TRANSFORM_INVALID_ID", 4294967295LL, 0.0f, nullptr},
    {EConstKind::BeginEnum, "VOPriority", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "LOW", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "MED", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "HIG", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EPhysicsLayer", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_System", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_Player", 256, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_Character", 1024, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_Ragdolls", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_RagdollsKeyFramed", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_RagdollsAttachments", 512, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelStatic", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelDynamic", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelDynamicLowRes", 32, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_Projectile", 64, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_ProjectileLowRes", 128, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_NoCollisions", 8388608, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_NoCollisionsShootable", 2048, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_RagdollsWeapon", 4096, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_CharacterAttachments", 8192, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_CharacterAttachmentsLowRes", 16384, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelStaticObstacles", 65536, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelStaticObstaclesLowRes", 131072, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelBlockerPlayerAndCharacter", 1048576, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelBlockerPlayer", 2097152, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_CharacterGhost", 33554432, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_OnlyWithStaticGeometry", 268435456, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelBlockerCharacter", 4194304, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelStaticNoCollision", 16777216, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_RagdollWithRagdoll", 67108864, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_PickableLowRes", 134217728, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_LevelDynamicRagdoll", 1073741824, 0.0f, nullptr},
    {EConstKind::EnumInt, "EPL_CharacterRagdoll", 262144, 0.0f, nullptr},
    {EConstKind::EnumInt, "All_Characters", 263168, 0.0f, nullptr},
    {EConstKind::EnumInt, "All_HardGeometry", 1073741848, 0.0f, nullptr},
    {EConstKind::EnumInt, "All_LevelGeometry", 1140924440, 0.0f, nullptr},
    {EConstKind::EnumInt, "All_LevelGeometryAndCreatures", 1141189150, 0.0f, nullptr},
    {EConstKind::EnumInt, "All_Visibility", 1073807384, 0.0f, nullptr},
    {EConstKind::EnumInt, "All_VisibilityAndCreatures", 1074070046, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ERagdollMergeType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "RMT_SYSTEM_EXPAND", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "RMT_SYSTEMS_ATTACHED", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAgentCollisionFlags", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_IS_CREATURE", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_IS_NPC", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_IS_WALKER", 4096, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_IS_USABLE", 64, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_IS_PICKABLE", 128, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISIONS_EFFECTED_BY_EXPLOSIONS", 256, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_IS_VISIBLE", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLISION_USE_VISIBILITY", 32, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAgentBehaviorType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "BASE_CREATURE", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "CREATURE", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAYER_CREATURE", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "FLYER", 257, 0.0f, nullptr},
    {EConstKind::EnumInt, "CUSTOM", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "STATIC", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "STATIC_ANIMABLE", 48, 0.0f, nullptr},
    {EConstKind::EnumInt, "PHYSICAL", 64, 0.0f, nullptr},
    {EConstKind::EnumInt, "DYNAMIC_ANIMABLE", 560, 0.0f, nullptr},
    {EConstKind::EnumInt, "RAGDOLL", 192, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAgentStopReason", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "AI", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "AI_POSE", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "AI_ACTIVITY", 4, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::Float, "AGENT_MAX_VISIBILITY_RANGE", 0, 150.0f, nullptr},
    {EConstKind::BeginEnum, "EAgentMoveFlags", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEFAULT", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "NO_RUN", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "NO_SMOOTH", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "DONT_USE_NAVMESH", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "ALLOW_INEXECT", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "LINE_TEST", 32, 0.0f, nullptr},
    {EConstKind::EnumInt, "FOLLOW", 64, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EForceType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "POINT", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EXPLOSION", 1, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ETriggerType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEFAULT", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVEABLE", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "PASSIVE", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "FLYER", 3, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ETriggerFlags", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEFAULT", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAYER_ONLY", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "DISABLED", 0, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ETriggerEvents", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "ENTERED", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "LEFT", 1, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAnimationEventSkipFlag", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "NONE", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "FAST_FORWARD", 1, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::UInt, "ENTITY_INVALID_ID", 0LL, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAlwaysVisibleLevel", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EAVL_None", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EAVL_Normal", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "EAVL_Menu", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EMetaconnectionFlags", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "APPLY_ON_PATHFIND", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "APPLY_ON_PATHFOLLOW", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAgentEvents", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLIDE", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "COLLIDEWATER", 29, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVE_COMPLETED", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "LIGHTNING_VISIBILITY_CHANGED", 17, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVE_BLOCKED", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "PATH_SUCCESS", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "PATH_FAILED", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "AGENT_SPOTTED", 6, 0.0f, nullptr},
    {EConstKind::EnumInt, "AGENT_VANISHED", 7, 0.0f, nullptr},
    {EConstKind::EnumInt, "VELOCITY_HIGH", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVENT_FALLING", 9, 0.0f, nullptr},
    {EConstKind::EnumInt, "FALLEN_FROM_HEIGHT", 10, 0.0f, nullptr},
    {EConstKind::EnumInt, "PHYSICS_COLLISION", 12, 0.0f, nullptr},
    {EConstKind::EnumInt, "STEERING_OUT_OF_NAVMESH", 15, 0.0f, nullptr},
    {EConstKind::EnumInt, "STEERING_OUT_OF_NAVGRAPH", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "CREATURE_BLOCK_MOVEMENT", 13, 0.0f, nullptr},
    {EConstKind::EnumInt, "PHYSICS_BLOCK_MOVEMENT", 14, 0.0f, nullptr},
    {EConstKind::EnumInt, "SUBENTITY_BEING_DESTROYED", 11, 0.0f, nullptr},
    {EConstKind::EnumInt, "PARENT_BEING_DESTROYED", 30, 0.0f, nullptr},
    {EConstKind::EnumInt, "FIREPOSE", 18, 0.0f, nullptr},
    {EConstKind::EnumInt, "GAMEPLAY", 19, 0.0f, nullptr},
    {EConstKind::EnumInt, "PARTICLES_DEAD", 20, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVENT_SINGLE_PARTICLE_DEAD", 21, 0.0f, nullptr},
    {EConstKind::EnumInt, "RUN_CUSTOM_AI", 22, 0.0f, nullptr},
    {EConstKind::EnumInt, "FLIGHT_COMPLETED", 26, 0.0f, nullptr},
    {EConstKind::EnumInt, "FLIGHT_BLOCKED", 27, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVENT_PHYSICS_CONSTRAINT", 23, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVENT_PHYSICS_ROTATION", 25, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVENT_PHYSICS_CONSTRAINT_STOPPED", 24, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVENT_PHYSICS_TRIGGER_ENTER", 28, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EMaterialParam", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EMISSIVE_MULTIPLIER", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "ALPHA_TEST", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "FRESNEL_COLOR", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAnimationEvents", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAY", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "STOP", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "ANIM_FINISHED", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "SET_ANIMSET", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "LOOP_RENEW", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "LOOP_END", 6, 0.0f, nullptr},
    {EConstKind::EnumInt, "TURN", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "CUSTOM", 9, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EDecalType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EDT_Standard", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EDT_AnimatedAlphaTest", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "EDT_UVScroll", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EBlendTreeClasses", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "NPC", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "FLYER", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAYER", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "SIMPLIFIED", 16, 0.0f, nullptr},
    {EConstKind::EnumInt, "ANIMATED_SYSTEM", 48, 0.0f, nullptr},
    {EConstKind::EnumInt, "CUTSCENE", 2064, 0.0f, nullptr},
    {EConstKind::EnumInt, "CAMERA", 64, 0.0f, nullptr},
    {EConstKind::EnumInt, "WINGS", 128, 0.0f, nullptr},
    {EConstKind::EnumInt, "ATTACHMENT", 1024, 0.0f, nullptr},
    {EConstKind::EnumInt, "STATIONARY_GUN", 272, 0.0f, nullptr},
    {EConstKind::EnumInt, "WEAPON", 528, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAnimationNode", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEFAULT", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "RANDOM", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "WEIGHTED", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EMasterWeight", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "NPC_TURN", 9, 0.0f, nullptr},
    {EConstKind::EnumInt, "NPC_COMPLEX", 10, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAYER_MOVE_SPEED", 8, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAYER_CROSSBOW_POWER", 11, 0.0f, nullptr},
    {EConstKind::EnumInt, "PLAYER_MELEE_WEAPON", 12, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EAnimConstraintType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "AC_TRANSLATION", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "AC_ROTATION", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "AC_ROTATION_EULER", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EVideoScaling", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVS_FitAll", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVS_FitWidth", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVS_FitHeight", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVS_Stretch", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "EVS_FitAllInside", 4, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EPhysicsQualityType", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEBRIS", 2, 0.0f, nullptr},
    {EConstKind::EnumInt, "DEBRIS_TOI", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "MOVING", 4, 0.0f, nullptr},
    {EConstKind::EnumInt, "CRITICAL", 5, 0.0f, nullptr},
    {EConstKind::EnumInt, "BULLET", 6, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "EFadeSource", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "FADE_SOURCE_CUTSCENE", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "FADE_SOURCE_SCREEN_FADE", 3, 0.0f, nullptr},
    {EConstKind::EnumInt, "FADE_SOURCE_SCRIPT", 2, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::BeginEnum, "ELookAtFlag", 0, 0.0f, nullptr},
    {EConstKind::EnumInt, "AGENT", 1, 0.0f, nullptr},
    {EConstKind::EnumInt, "CUT", 4, 0.0f, nullptr},
    {EConstKind::EndEnum, nullptr, 0, 0.0f, nullptr},
    {EConstKind::UInt, "ANIMATION_INVALID", 4294967295LL, 0.0f, nullptr},
    {EConstKind::String, "TEXTURE_EXT", 0, 0.0f, kTextureExtensions},
    {EConstKind::Int, "DEBUG", 0, 0.0f, nullptr},
};

// Counts at compile time the rows that give scripts a new top-level name. Enum members and end
// markers add 0, so the four rows of EForceType count once, through their BeginEnum row.
constexpr size_t CountTopLevel()
{
    size_t n = 0;
    for (const SConstEntry& e : kEntries)
        n += e.kind != EConstKind::EnumInt && e.kind != EConstKind::EndEnum;
    return n;
}
// The 37 is 8 single constants plus 29 enums. Adding or removing either stops the build until the
// number is updated, whereas a change to enum members passes unnoticed. CONST_VERSION_FILE is not
// a row and is not counted.
static_assert(CountTopLevel() == 37, "37 constants and enums are exported");
}

// The file stays open for as long as the exporter lives, and the caller ends the export by letting
// it go out of scope. The result of Close is dropped.
CExporterImplFile::~CExporterImplFile()
{
    // A null writer is tolerated only here; the export methods below use m_writer unchecked, so
    // they need an exporter built with a valid one, as ExportScriptConstants makes sure.
    if (m_writer)
        m_writer->GetFile()->Close();
}

// The text goes between the quotes as it is, with no escaping, so it must hold no quote, backslash
// or line break. The texture list meets this rule.
void CExporterImplFile::ExportString(const char* name, const char* text) { m_writer->Printf("const %s = \"%s\"\n\n", name, text); }
// %f prints six decimals, so 150.0f becomes 150.000000, and a value such as 0.0000001 would come
// out as zero.
void CExporterImplFile::ExportFloat(const char* name, float value) { m_writer->Printf("const %s = %f\n\n", name, double(value)); }
// %u matters for the upper half of the range: TRANSFORM_INVALID_ID is written as 4294967295, where
// %d would show -1.
void CExporterImplFile::ExportUInt(const char* name, uint32_t value) { m_writer->Printf("const %s = %u\n\n", name, value); }
void CExporterImplFile::ExportInt(const char* name, int32_t value) { m_writer->Printf("const %s = %d\n\n", name, value); }
// The constant form writes 1 or 0, not true or false as ExportEnumBool does, so
// IS_EDITOR_SUPPORTED is the integer 0 in the generated file, while the runtime exporter passes on
// a bool.
void CExporterImplFile::ExportBool(const char* name, bool value) { m_writer->Printf("const %s = %s\n\n", name, value ? "1" : "0"); }
void CExporterImplFile::BeginEnum(const char* name) { m_writer->Printf("enum %s\n{\n", name); }
void CExporterImplFile::EndEnum() { m_writer->Printf("}\n\n"); }
// Member lines differ from constant lines in form: a tab, no const keyword, and a comma after each
// member, the last one too, which Squirrel's enum syntax accepts.
void CExporterImplFile::ExportEnumString(const char* name, const char* text) { m_writer->Printf("\t%s = \"%s\",\n", name, text); }
void CExporterImplFile::ExportEnumFloat(const char* name, float value) { m_writer->Printf("\t%s = %f,\n", name, double(value)); }
void CExporterImplFile::ExportEnumUInt(const char* name, uint32_t value) { m_writer->Printf("\t%s = %u,\n", name, value); }
// Members of the list arrive here: ATTACK1 gives a tab and then ATTACK1 = 12 with a comma. Enum
// values in the list need not start at 0 or follow each other, so the value is written out for
// each member.
void CExporterImplFile::ExportEnumInt(const char* name, int32_t value) { m_writer->Printf("\t%s = %d,\n", name, value); }
void CExporterImplFile::ExportEnumBool(const char* name, bool value) { m_writer->Printf("\t%s = %s,\n", name, value ? "true" : "false"); }

// Starts a table for the enum and makes it the place where Target() sends the values that follow.
// The table goes straight into m_target, so enums do not nest. For EForceType the result is a
// table holding POINT = 0 and EXPLOSION = 1, which scripts read as EForceType.POINT.
void CExporterImplRuntime::BeginEnum(const char* name)
{
    m_enum.Reset();
    CScriptObject table = CScriptObject::CreateTable();
    // The table is stored while still empty. Script tables are shared by reference, so members set
    // through m_enum later show up in the stored one too.
    m_target.SetValue(name, table);
    m_enum = table;
}

// Knows nothing of where the values go, so both modes export the same names in the same order. The
// exporter calls return nothing, so a failure inside one cannot stop the walk or reach the caller
// this way.
void ExportScriptConstantList(IExporterImpl& exporter)
{
    for (const SConstEntry& e : kEntries)
    {
        switch (e.kind)
        {
        // Int and EnumInt values must fit int32_t. The largest one, All_LevelGeometryAndCreatures
        // at 1141189150, is below the limit of 2147483647; a layer on bit 31 would exceed it and
        // come out negative.
        case EConstKind::Int: exporter.ExportInt(e.name, int32_t(e.integer)); break;
        // The unsigned cast keeps 4294967295 as it is. The runtime exporter then widens it to
        // int64_t, so it stays positive in the script as well.
        case EConstKind::UInt: exporter.ExportUInt(e.name, uint32_t(e.integer)); break;
        case EConstKind::Float: exporter.ExportFloat(e.name, e.real); break;
        case EConstKind::Bool: exporter.ExportBool(e.name, e.integer != 0); break;
        case EConstKind::String: exporter.ExportString(e.name, e.text); break;
        case EConstKind::BeginEnum: exporter.BeginEnum(e.name); break;
        case EConstKind::EnumInt: exporter.ExportEnumInt(e.name, int32_t(e.integer)); break;
        // The runtime exporter depends on this call: without it ENTITY_INVALID_ID, which follows
        // EAnimationEventSkipFlag, would be set inside that enum's table instead of the constant
        // table.
        case EConstKind::EndEnum: exporter.EndEnum(); break;
        }
    }
}

// Runtime mode ignores fileSystem and scriptsDir. In file mode, true means that the file was
// opened and the list was sent to it, not that each write succeeded.
bool ExportScriptConstants(bool fileMode, CFileSystem* fileSystem, const char* scriptsDir)
{
    // Set before the mode is looked at, so the value is there even after a file export that fails.
    // It goes into the root table, not the constant table, so scripts look it up at run time.
    CScriptObject::GetRootTable().SetValue("CONST_VERSION_RUNTIME", 2);
    if (!fileMode)
    {
        // A second call sets the same names again and gives each enum a new table.
        CExporterImplRuntime exporter(CScriptObject::GetConstTable());
        ExportScriptConstantList(exporter);
        return true;
    }
    if (!fileSystem)
        return false;
    // The two parts are joined with no separator, so a non-empty scriptsDir must end with one:
    // "scripts/" gives scripts/main/common/cppConst.nut, while "scripts" would give
    // scriptsmain/common/cppConst.nut.
    FileWriterPtr writer = fileSystem->OpenWrite(String(scriptsDir) + String("main/common/cppConst.nut"));
    // The check has to come before the exporter is built, because its methods need a working
    // writer.
    if (!writer || !writer->IsOpen())
        return false;
    // The notice goes through the writer directly and has to come before the exporter's first line
    // to stand at the top of the file. Printf takes these texts as formats, so a percent sign in
    // them would need doubling.
    writer->Printf("// This file is automatically generated using Quarnel engine, so don't modify it manually.\n");
    writer->Printf("// To re-generate it use 'sqexportconstants' console command.\n");
    writer->Printf("\n");
    // Writes to the same file, after the notice. Being a local, it is destroyed when the function
    // returns, and that closes the file.
    CExporterImplFile exporter(writer);
    // Only the generated file carries this constant. Its 2 and the 2 set in the root table are
    // separate literals, so raising one does not raise the other.
    exporter.ExportInt("CONST_VERSION_FILE", 2);
    ExportScriptConstantList(exporter);
    return true;
}
