#pragma once
// Physics systems and physics data as ".hkt" objects.
//   hkpPhysicsSystem (its name is the system's): "rigidBodies" (Refs to
//   hkpRigidBody objects), "constraints" (Refs to hkpConstraint objects),
//   "userData" (Int), "active" (Int, 0 or 1).
//   hkpPhysicsData: "systems" (Refs to hkpPhysicsSystem objects).
// Both lists may be empty. Decoding keeps object indices; the bodies and
// constraints they name are decoded by their own schemas.
//
// Threads: any.

#include "physics/asset/KitAssetFile.h"

#include <string>
#include <vector>

struct SKitSystemRecord
{
    int32_t object = -1;
    std::string name;
    std::vector<int32_t> bodies;      // hkpRigidBody object indices
    std::vector<int32_t> constraints; // hkpConstraint object indices
    int32_t userData = 0;
    bool active = true;
};

struct SKitPhysicsDataRecord
{
    int32_t object = -1;
    std::vector<int32_t> systems; // hkpPhysicsSystem object indices
};

int32_t WriteKitSystem(SKitAsset& asset, const SKitSystemRecord& system);
int32_t WriteKitPhysicsData(SKitAsset& asset, const SKitPhysicsDataRecord& data);

// Decodes every hkpPhysicsSystem and hkpPhysicsData object, in object
// order. False (reason names the object, both outputs empty) on a missing
// or mistyped field, an "active" other than 0 or 1, or a reference to an
// object of another type.
bool DecodeKitSystems(const SKitAsset& asset, std::vector<SKitSystemRecord>& systems,
                      std::vector<SKitPhysicsDataRecord>& data, std::string& reason);
