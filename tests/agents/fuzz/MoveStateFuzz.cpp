// Arbitrary bytes read as a binary script value (the format save games keep
// the scripts' tables in) and handed, whatever came out, to a creature's
// Deserialize, then saved again with Serialize. Whatever the input: no
// fault, a control state the creature knows, a finite position, and a
// refused table changes nothing.

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/MoveAgent.h"
#include "app/JobManager.h"
#include "app/System.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "navigation/PathfindManager.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "world/World.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
class CSilentSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

class CFuzzEnvironment : public IAgentsEnvironment
{
public:
    CWorld* GetWorld() override { return world; }
    void Warning(const char*) override { ++warnings; }
    CWorld* world = nullptr;
    int warnings = 0;
};

// One host, world and manager for the whole run (the harness has no
// teardown); a fresh creature per input.
struct SFuzzAgents
{
    SFuzzAgents() : files(String(std::filesystem::temp_directory_path().string().c_str())), scripts(&files)
    {
        SetMessageSink(&sink);
        scripts.Start();
        world = std::make_unique<CWorld>(jobs, system, SWorldServices());
        environment.world = world.get();
    }
    CSilentSink sink;
    CFileSystem files;
    CScriptSystem scripts;
    CSystem system;
    CJobManager jobs;
    std::unique_ptr<CWorld> world;
    CFuzzEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager{environment, pathfinder};
};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzAgents* fuzz = new SFuzzAgents();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!ReadScriptValueFromMemory(vm, data, size))
        return 0;
    CScriptObject value;
    value.AttachToStackObject(-1);
    sq_poptop(vm);

    std::unique_ptr<CMoveAgent> agent = CMoveAgent::Create(fuzz->manager, 1, CREATURE);
    if (agent == nullptr)
        std::abort();
    agent->AddToWorld(*fuzz->world);
    agent->SetPosition(Vec3(1.0f, 2.0f, 3.0f));
    agent->OnSpawn();
    CCreatureMoveBehavior* creature = agent->GetBehavior()->AsCreature();
    if (creature == nullptr)
        std::abort();

    const int warningsBefore = fuzz->environment.warnings;
    const uint32_t flagsBefore = agent->GetCollisionFlags();
    if (!creature->Deserialize(value))
        std::abort();
    const int32_t state = creature->GetControlStateCode();
    if (state < 0 || state > 3 || !Finite(agent->GetPosition()) || !Finite(creature->GetRootPosition()) ||
        !Finite(creature->GetInterpolation().target))
        std::abort();
    if (fuzz->environment.warnings != warningsBefore &&
        (state != 0 || agent->GetPosition() != Vec3(1.0f, 2.0f, 3.0f) || agent->GetCollisionFlags() != flagsBefore))
        std::abort();

    CScriptObject saved = CScriptObject::CreateTable();
    if (!creature->Serialize(saved))
        std::abort();
    agent->RemoveFromWorld(*fuzz->world);
    return 0;
}
