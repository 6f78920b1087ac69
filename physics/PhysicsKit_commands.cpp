// The physics debug commands and the skinned-mesh cast they use.
#include "physics/PhysicsKit.h"

#include "console/CCommands.h"
#include "filesystem/FileSystem.h"
#include "physics/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/World.h"

#include <string_view>

namespace
{

// Null until SetRagdollEnabler stores a function. DebugRagdoll tests it before each use, so the
// command changes nothing while none is set.
RagdollEnabler s_ragdollEnabler = nullptr;

const char* const MemoryCommand = "p_debug_memory";
const char* const SnapshotCommand = "p_debug_world_snapshot";
const char* const RagdollCommand = "p_debug_ragdoll";

bool DebugMemory(int32_t mode, const TDynArray<String>&, SCommandResult& result)
{
    // Any mode but execute is answered with the command's name alone and counts as success.
    if (mode != COMMAND_EXECUTE)
    {
        result.message = String(MemoryCommand);
        return true;
    }
    // The statistics go to a writer that keeps nothing.
    CPhysicsStreamWriterToLog log;
    kit::MemorySystem::PrintStatistics(log);
    return true;
}

bool DebugWorldSnapshot(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    // The file name is read from args[1], so at least two entries are needed. Too few entries end
    // in the usage text and still return true, as a help request does.
    if (mode != COMMAND_EXECUTE || args.Count() < 2)
    {
        result.message = String("Usage: ") + SnapshotCommand + " <file.xml>";
        return true;
    }
    const String& file = args[1];
    // A typed name writes below the program's folder and nowhere else.
    if (!CFileSystem::IsConfinedPath(std::string_view(file.GetText(), size_t(file.Length()))))
    {
        result.message = String("Refused: ") + file + " (a relative path without \"..\" is needed)";
        return false;
    }
    // Looked up after the path has passed, so a refused name touches neither the world nor the
    // file system. In the test below, IsUp comes last because it needs a world that is not null.
    CPhysicsWorld* world = CPhysicsWorld::GetCurrent();
    CFileSystem* files = GetFileSystem();
    if (world == nullptr || files == nullptr || !world->IsUp())
    {
        result.message = String("No physics world");
        return false;
    }
    if (!world->WriteSnapshot(*files, file))
    {
        result.message = String("Could not write ") + file;
        return false;
    }
    result.message = String("Physics snapshot written to ") + file;
    return true;
}

bool DebugRagdoll(int32_t mode, const TDynArray<String>&, SCommandResult& result)
{
    if (mode != COMMAND_EXECUTE)
    {
        result.message = String(RagdollCommand);
        return true;
    }
    // With no game world there is nothing to walk, and that is no error.
    if (g_World == nullptr)
        return true;
    // Ids start at 1, so entry 0 is not visited. The size is read again on each pass, so the bound
    // follows the registry if the enabler changes it. AsSkinnedMesh accepts null, which lets empty
    // entries drop out without a test here.
    for (uint32_t id = 1; id < g_World->GetRegistrySize(); ++id)
        if (CEntity* skinned = AsSkinnedMesh(g_World->GetEntity(id)))
            if (s_ragdollEnabler != nullptr)
                s_ragdollEnabler(*skinned);
    return true;
}

} // namespace

void CPhysicsKit::RegisterCommands()
{
    // The handlers are local to this source, so these registrations are the way to reach them.
    // Both mode flags are given, which is why each handler tests its mode before acting.
    CCommands& registry = CCommands::Global();
    registry.Register(String(MemoryCommand), &DebugMemory, COMMAND_EXECUTE | COMMAND_HELP);
    registry.Register(String(SnapshotCommand), &DebugWorldSnapshot, COMMAND_EXECUTE | COMMAND_HELP);
    registry.Register(String(RagdollCommand), &DebugRagdoll, COMMAND_EXECUTE | COMMAND_HELP);
}

CEntity* AsSkinnedMesh(CEntity* entity)
{
    // Both flags must be present, hence the comparison with the whole mask: a test for nonzero
    // would also accept an entity that has just one of them.
    constexpr uint32_t Skinned = TYPE_MESH | TYPE_SKINNEDMESH;
    return entity != nullptr && (entity->GetTypeFlags() & Skinned) == Skinned ? entity : nullptr;
}

// Replaces the earlier function; null switches the ragdoll command's effect off again.
void SetRagdollEnabler(RagdollEnabler enabler) { s_ragdollEnabler = enabler; }
