#pragma once
// What every kit rigid body of the game points at as its user data.
// CPhysicsUserData is the base; its kind says what the record is (code that
// finds a body's user data tests the kind before using it):
//   1  CPhysicsEntityInfo: the body belongs to an entity, a ragdoll bone or
//      a particle emitter, and carries its collision-report settings;
//   4  a character controller's record.
// Records are owned by whoever made the body; the body only points at them.
// Threads: read by the listeners during steps; written on the thread that
// owns the world between steps.

#include <cstdint>

class CEntity;
struct SContactSubscription;

enum EPhysicsUserDataKind : uint8_t
{
    PUDK_ENTITY_INFO = 1,
    PUDK_CHARACTER = 4,
};

// Owner kinds of an entity info.
enum EPhysicsOwnerKind : uint8_t
{
    POK_NONE = 0,
    POK_ENTITY = 1,
    POK_RAGDOLL_BONE = 2,
    POK_PARTICLE_EMITTER = 3,
};

// Collision-report categories.
enum EPhysicsReportCategory : uint32_t
{
    PRC_AREA_GEOMETRY = 0x10000000u,
    PRC_SYSTEM_PART = 0x20000000u,
    PRC_ATTACHMENT = 0x40000000u,
};

class CPhysicsUserData
{
public:
    explicit CPhysicsUserData(uint8_t kind) : kind(kind) {}
    virtual ~CPhysicsUserData() = default;

    // The agent a body leaving the playspace is reported for: its id (-1:
    // none) and the world index of that agent's entity. False when the
    // record names no agent link at all.
    virtual bool GetPlayspaceOwner(int32_t& agentId, uint32_t& worldIndex) const { return false; }
    // The entity a ray hit on a body of a record that is not an entity
    // info stands for (a character names the entity its agent controls);
    // null when it names none.
    virtual CEntity* GetHitEntity() const { return nullptr; }

    uint8_t kind;
};

class CPhysicsEntityInfo : public CPhysicsUserData
{
public:
    CPhysicsEntityInfo() : CPhysicsUserData(PUDK_ENTITY_INFO) {}
    // An entity body (owner kind 1).
    CPhysicsEntityInfo(CEntity* owner, uint32_t category, uint32_t reportMask, float minReportInterval,
                       float minReportSpeed, uint8_t ownerKind = POK_ENTITY);
    // Every field copied (the subscription pointer too: the hit records of
    // queries clear it themselves).
    CPhysicsEntityInfo(const CPhysicsEntityInfo&) = default;
    CPhysicsEntityInfo& operator=(const CPhysicsEntityInfo&) = default;
    // Clears owner and subscription; deletes neither.
    ~CPhysicsEntityInfo() override;

    // The owner's agent id and the owner's world index.
    bool GetPlayspaceOwner(int32_t& agentId, uint32_t& worldIndex) const override;
    // Takes a script's collision-report settings: the categories reported,
    // the least time between two reports and the least impact speed. The
    // last report time becomes -1, so the next collision is reported.
    void SetReportSettings(uint32_t mask, float minInterval, float minSpeed);

    CEntity* owner = nullptr;
    uint8_t ownerKind = POK_NONE;
    int16_t bone = -1;
    uint32_t category = 0;
    uint32_t reportMask = 0;
    float lastReportTime = 0.0f;
    float minReportInterval = 0.0f;
    float minReportSpeed = 0.0f;
    float slowMotionScale = 1.0f;
    float storedLinearSpeed = 0.0f;
    float storedAngularSpeed = 0.0f;
    uint32_t slowMotionStartStep = 0;
    // Created and deleted by the contact listener.
    SContactSubscription* contactSubscription = nullptr;
};

// The entity info of a body's user data; null for other kinds or none.
CPhysicsEntityInfo* GetEntityInfo(void* userData);
