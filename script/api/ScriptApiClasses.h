#pragma once

// The engine type behind every script class of the script API, and its
// script name. A class whose engine type exists is bound to it (its type
// record is the tag of the script class's instances); a class whose
// subsystem is not built yet is bound to an empty stand-in type of
// ScriptApiPending, which no engine code makes: its instances come only
// from the placeholders (holding nothing) or from its placeholder
// constructor. When the owning subsystem lands, its line here names the
// real type.
//
// API_CLASS(ScriptName) is the engine type of a script class; the binding
// table (ScriptApiTable.inc) writes its signatures with it.

#include <cstdint>
#include <memory>

#include "core/DynArray.h"
#include "core/curves/Curve2D.h"
#include "console/CVar.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "filesystem/FileWriterContainer.h"
#include "core/Vec3.h"
#include "entities/EntityAnimatix.h"
#include "entities/EntityCable.h"
#include "entities/EntityEnvMap.h"
#include "entities/EntityFlare.h"
#include "entities/EntityFogVolume.h"
#include "entities/EntityLight.h"
#include "entities/EntityLightning.h"
#include "entities/EntityMirror.h"
#include "entities/EntityOccluder.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/EntityRainBox.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/Flamethrower.h"
#include "agents/MoveAgent.h"
#include "agents/SteeringAgent.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/CustomMoveBehavior.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MovementBehavior.h"
#include "media/AudioVolume.h"
#include "media/SoundInstance.h"
#include "physics/CollisionPhantom.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsWater.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/GeometryRes.h"
#include "resources/TextureRes.h"
#include "physics/controller/PhysicsSystemController.h"
#include "script/api/ScriptAnimNodes.h"
#include "script/api/ScriptAnimatixObject.h"
#include "script/api/ScriptApiSoundNatives.h"
#include "script/api/ScriptTreeWindow.h"
#include "script/api/ScriptSkinnedBoneMapObject.h"
#include "script/binding/ClassType.h"
#include "world/DecalState.h"
#include "world/Entity.h"
#include "world/Trigger.h"
#include "world/TriggerZone.h"

// Script-owned records of the file natives (each owned by its script
// instance and deleted by the instance's release hook).
namespace SquirrelBind
{
// A growable byte buffer (script class QBigBuffer): count bytes in a block
// of capacity bytes; it never shrinks and holds no terminator.
struct SQBigBuffer
{
    std::unique_ptr<uint8_t[]> data;
    uint32_t count = 0;
    uint32_t capacity = 0;
};
// A file opened for writing (QFileWriter); an empty writer when the path
// was refused or the file did not open.
struct SQFileWriter
{
    FileWriterPtr writer;
};
// A list of file paths (QFileList).
struct CFileList
{
    TDynArray<String> paths;
};
}

namespace ScriptApiPending
{
#define CORV_SCRIPT_API_PENDING(Type) \
    struct Type                       \
    {                                 \
    }
CORV_SCRIPT_API_PENDING(CCurvesManager);
CORV_SCRIPT_API_PENDING(CAnimPathManager);
CORV_SCRIPT_API_PENDING(CBlendTreeFactory);
CORV_SCRIPT_API_PENDING(CAnimConstraintCache);
CORV_SCRIPT_API_PENDING(CCustomAnimationCache);
CORV_SCRIPT_API_PENDING(CFileSystem);
CORV_SCRIPT_API_PENDING(CRandom);
CORV_SCRIPT_API_PENDING(CSaveGameSystem);
CORV_SCRIPT_API_PENDING(CDecal);
CORV_SCRIPT_API_PENDING(CInput);
CORV_SCRIPT_API_PENDING(CConsole);
CORV_SCRIPT_API_PENDING(CVisualDebug);
CORV_SCRIPT_API_PENDING(CIKBlockersManager);
CORV_SCRIPT_API_PENDING(CPhysicsTrigger);
CORV_SCRIPT_API_PENDING(CQSystem);
CORV_SCRIPT_API_PENDING(CMenu);
CORV_SCRIPT_API_PENDING(CQRender);
CORV_SCRIPT_API_PENDING(CDebug);
CORV_SCRIPT_API_PENDING(CAnimatix);
CORV_SCRIPT_API_PENDING(CAreaLoader);
CORV_SCRIPT_API_PENDING(CPhysicsManager);
CORV_SCRIPT_API_PENDING(CMath);
CORV_SCRIPT_API_PENDING(CTimer);
CORV_SCRIPT_API_PENDING(CAlienFx);
CORV_SCRIPT_API_PENDING(CGamePad);
#undef CORV_SCRIPT_API_PENDING
}

// Every script class: (script name, engine type), in registration order.
// ScriptClassList (script/binding) holds the same classes with their bases
// and constructors; the registration checks that the two agree.
#define CORV_SCRIPT_API_CLASSES(X) \
    X(CPPVec, Vec3)                \
    X(CPPQuat, Quaternion)         \
    CORV_SCRIPT_API_OBJECT_CLASSES(X)
// The classes besides the two value classes (whose names the binding layer
// gives itself).
#define CORV_SCRIPT_API_OBJECT_CLASSES(X)                                    \
    X(CAgent, CMoveAgent)                                                    \
    X(CBehavior, CMovementBehavior)                                          \
    X(CBehaviorCreature, CCreatureMoveBehavior)                              \
    X(CBehaviorFlyer, CFlyerMovementBehavior)                                \
    X(CEntity, CEntity)                                                      \
    X(CEntityLight, CEntityLight)                                            \
    X(CEntitySkinnedMesh, ::CEntitySkinnedMesh)                              \
    X(CAnimAnimatedSkeleton, ScriptAnimHandle::SSkeleton)                    \
    X(CVar, ::CVar)                                                          \
    X(CSoundInstance, ::CSoundInstance)                                      \
    X(CCurvesManager, ScriptApiPending::CCurvesManager)                      \
    X(CSoundEngine, SquirrelBind::CScriptSoundEngine)                        \
    X(CAnimNode, ScriptAnimHandle::SNode)                                    \
    X(CAnimNodeAnimation, ScriptAnimHandle::SNodeAnimation)                  \
    X(CAnimNodeBlend, ScriptAnimHandle::SNodeBlend)                          \
    X(CAnimNodeOverride, ScriptAnimHandle::SNodeOverride)                    \
    X(CAnimNodeSelect, ScriptAnimHandle::SNodeSelect)                        \
    X(CAnimPathManager, ScriptApiPending::CAnimPathManager)                  \
    X(CBlendTreeFactory, ScriptApiPending::CBlendTreeFactory)                \
    X(CAnimConstraintCache, ScriptApiPending::CAnimConstraintCache)          \
    X(CCustomAnimationCache, ScriptApiPending::CCustomAnimationCache)        \
    X(QBigBuffer, SquirrelBind::SQBigBuffer)                                 \
    X(QFileWriter, SquirrelBind::SQFileWriter)                               \
    X(QFileList, SquirrelBind::CFileList)                                    \
    X(QFileSystem, ScriptApiPending::CFileSystem)                            \
    X(QRandom, ScriptApiPending::CRandom)                                    \
    X(QSaveGameSystem, ScriptApiPending::CSaveGameSystem)                    \
    X(QDecal, ScriptApiPending::CDecal)                                      \
    X(CSteeringAgent, CSteeringAgent)                                        \
    X(CBehaviorCustom, CCustomMoveBehavior)                                  \
    X(CSoundInstanceProperties, CSoundInstanceProperties)                    \
    X(CDecalInfo, CDecalInfo)                                                \
    X(CForceInfo, CForceInfo)                                                \
    X(CBreakInfo, CPhysicsSystemController::CBreakInfo)                      \
    X(CPhysicsSystemController, CPhysicsSystemController)                    \
    X(CTriggerZone, CAreaTrigger)                                            \
    X(CPhysicsWater, CPhysicsWaterPhantom)                                   \
    X(CCollisionPhantom, CCollisionPhantom)                                  \
    X(CMoveableTriggerZone, CMoveableTriggerZone)                            \
    X(CAudioVolume, ::CAudioVolume)                                          \
    X(QInput, ScriptApiPending::CInput)                                      \
    X(Console, ScriptApiPending::CConsole)                                   \
    X(QVisualDebug, ScriptApiPending::CVisualDebug)                          \
    X(QIKBlockersManager, ScriptApiPending::CIKBlockersManager)              \
    X(QPhysicsTrigger, ScriptApiPending::CPhysicsTrigger)                    \
    X(QSystem, ScriptApiPending::CQSystem)                                   \
    X(QMenu, ScriptApiPending::CMenu)                                        \
    X(QRender, ScriptApiPending::CQRender)                                   \
    X(Debug, ScriptApiPending::CDebug)                                       \
    X(CAnimatix, ScriptApiPending::CAnimatix)                                \
    X(CAnimatixObject, ::IScriptAnimatixObject)                              \
    X(CCurve2D, ::CCurve2D)                                                  \
    X(CGeometryRes, ::CGeometryRes)                                          \
    X(CAnimSkinnedMeshRes, ::CAnimSkinnedMeshRes)                            \
    X(CHavokRes, ::CHavokRes)                                                \
    X(CPhysicsShapeRes, ::CPhysicsShapeRes)                                  \
    X(CTextureRes, ::CTextureRes)                                            \
    X(QAreaLoader, ScriptApiPending::CAreaLoader)                            \
    X(CPhysicsContactInfo, CPhysicsContactInfo)                              \
    X(QPhysic, ScriptApiPending::CPhysicsManager)                            \
    X(CSkinnedBoneMapObject, ::CScriptSkinnedBoneMapObject)                   \
    X(QMathCPP, ScriptApiPending::CMath)                                     \
    X(QTimer, ScriptApiPending::CTimer)                                      \
    X(CSquirrelTreeWindow, ::CScriptTreeWindow)                              \
    X(CFlamethrower, ::CFlamethrower)                                        \
    X(QAlienFx, ScriptApiPending::CAlienFx)                                  \
    X(QGamePad, ScriptApiPending::CGamePad)                                  \
    X(CEntityLightning, CEntityLightning)                                    \
    X(CEntityParticleEmitter, CEntityParticleEmitter)                        \
    X(CEntityCable, CEntityCable)                                            \
    X(CEntityFogVolume, CEntityFogVolume)                                    \
    X(CEntityRainBox, CEntityRainBox)                                        \
    X(CEntityOccluder, CEntityOccluder)                                      \
    X(CEntityMirror, CEntityMirror)                                          \
    X(CEntityEnvMap, CEntityEnvMap)                                          \
    X(CEntityAnimatix, CEntityAnimatix)                                      \
    X(CEntityFlare, CEntityFlare)

namespace ScriptApiClass
{
#define CORV_SCRIPT_API_ALIAS(Script, Engine) using Script = Engine;
CORV_SCRIPT_API_CLASSES(CORV_SCRIPT_API_ALIAS)
#undef CORV_SCRIPT_API_ALIAS
}
#define API_CLASS(Script) ScriptApiClass::Script

#define CORV_SCRIPT_API_NAME(Script, Engine)          \
    template <>                                       \
    struct SqPlus::ScriptClassName<Engine>            \
    {                                                 \
        static constexpr const char* value = #Script; \
    };
CORV_SCRIPT_API_OBJECT_CLASSES(CORV_SCRIPT_API_NAME)
#undef CORV_SCRIPT_API_NAME

constexpr size_t kScriptApiClassCount = 0
#define CORV_SCRIPT_API_COUNT(Script, Engine) +1
    CORV_SCRIPT_API_CLASSES(CORV_SCRIPT_API_COUNT);
#undef CORV_SCRIPT_API_COUNT
