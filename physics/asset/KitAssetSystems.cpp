/*
 * Converts physics system and physics data records to asset objects and back. Writing appends one
 * object and returns its index; decoding scans the objects once, in order, and checks the type of
 * what each reference list names. Links stay object indices throughout, so the objects a record
 * names have to be in the asset before their indices can be put in it.
 */
#include "physics/asset/KitAssetSystems.h"

#include "physics/asset/KitAssetFields.h"
#include "physics/asset/KitObjectReason.h"

// The record's object member is not read: the index returned is that of the object appended here.
int32_t WriteKitSystem(SKitAsset& asset, const SKitSystemRecord& system)
{
    SKitObject object;
    object.type = uint32_t(EKitAssetType::PhysicsSystem);
    object.name = system.name;
    object.fields.push_back(kitfield::List("rigidBodies", EKitFieldKind::Refs, system.bodies));
    object.fields.push_back(kitfield::List("constraints", EKitFieldKind::Refs, system.constraints));
    object.fields.push_back(kitfield::Scalar("userData", EKitFieldKind::Int, system.userData));
    object.fields.push_back(kitfield::Scalar("active", EKitFieldKind::Int, system.active ? 1 : 0));
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

// Physics data is written without a name, so only its index leads to it in a reason.
int32_t WriteKitPhysicsData(SKitAsset& asset, const SKitPhysicsDataRecord& data)
{
    SKitObject object;
    object.type = uint32_t(EKitAssetType::PhysicsData);
    object.fields.push_back(kitfield::List("systems", EKitFieldKind::Refs, data.systems));
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

bool DecodeKitSystems(const SKitAsset& asset, std::vector<SKitSystemRecord>& systems,
                      std::vector<SKitPhysicsDataRecord>& data, std::string& reason)
{
    systems.clear();
    data.clear();
    // Empties both outputs, so records decoded before the bad object do not reach the caller.
    auto fail = [&](const std::string& why) {
        reason = why;
        systems.clear();
        data.clear();
        return false;
    };
    for (size_t i = 0; i < asset.objects.size(); ++i)
    {
        const SKitObject& object = asset.objects[i];
        if (object.type == uint32_t(EKitAssetType::PhysicsSystem))
        {
            const SKitField* bodies = kitfield::FindRefsTo(asset, object, "rigidBodies", EKitAssetType::RigidBody);
            const SKitField* constraints = kitfield::FindRefsTo(asset, object, "constraints", EKitAssetType::Constraint);
            const SKitField* userData = kitfield::Find(object, "userData", EKitFieldKind::Int);
            const SKitField* active = kitfield::Find(object, "active", EKitFieldKind::Int);
            if (!bodies || !constraints)
                return fail(KitObjectReasonPrefix("system", i, object) +
                            "no body or constraint list, or one naming another type");
            // An active value of 2, say, is refused here rather than read as true.
            if (!userData || !active || (active->intValue != 0 && active->intValue != 1))
                return fail(KitObjectReasonPrefix("system", i, object) + "no user data or active flag");
            // The initialisers follow the member order of SKitSystemRecord, so reordering that
            // struct changes what is stored. Empty lists pass and give empty vectors.
            systems.push_back({int32_t(i), object.name, bodies->ints, constraints->ints, userData->intValue,
                               active->intValue == 1});
        }
        else if (object.type == uint32_t(EKitAssetType::PhysicsData))
        {
            const SKitField* list = kitfield::FindRefsTo(asset, object, "systems", EKitAssetType::PhysicsSystem);
            if (!list)
                return fail(KitObjectReasonPrefix("physics data", i, object) +
                            "no system list, or one naming another type");
            data.push_back({int32_t(i), list->ints});
        }
    }
    return true;
}
