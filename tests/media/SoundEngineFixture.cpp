/*
 * Builds a sound engine on a hand-moved output clock and on a file system of its own, then drives
 * it one frame at a time. The constructor installs that file system before it makes the engine,
 * and the destructor undoes this in reverse. Projects built in code are registered into those
 * files first and loaded by name afterwards. Time passes only when a test moves the clocks,
 * normally through Step, so frame results are repeatable. The free functions at the end build the
 * stock projects and count instances.
 */
#include "SoundEngineFixture.h"

#include "media/SoundCallbacks.h"

#include <set>

using namespace audio;

namespace
{
// The innermost live fixture: a nested one swaps the program's file system,
// which the outer engine's loading thread reads through.
SoundEngineFixture* g_innermost = nullptr;
}

SoundEngineFixture::SoundEngineFixture(SoundEngineTestSetup testSetup)
    : setup(std::move(testSetup)), files(std::make_unique<CFileSystem>(CFileSystem::GetCurrentFolder()))
{
    // An outer fixture's queued loads finish on its own files first; swapping
    // them away under its loading thread (and freeing ours at our end while
    // that thread still holds them) was a use after free.
    m_outer = g_innermost;
    if (m_outer && m_outer->engine && m_outer->engine->GetEventSystem())
        m_outer->Events().waitForLoads();
    g_innermost = this;
    m_previousFiles = GetFileSystem();
    SetFileSystem(files.get());
    engine = MakeEngine();
    // With init off, a test can register a global project first and then call Init itself, which
    // loads that project's ducking rules.
    if (setup.init)
        engine->Init();
}

SoundEngineFixture::~SoundEngineFixture()
{
    // The engine goes first, while the file system and clocks it was given still exist.
    engine.reset();
    if (m_outer && m_outer->engine && m_outer->engine->GetEventSystem())
        m_outer->Events().waitForLoads();
    // This must happen before the destructor body ends: the member files is destroyed after it,
    // and the program would be left with a dangling file system.
    SetFileSystem(m_previousFiles);
    g_innermost = m_outer;
}

std::unique_ptr<CSoundEngine> SoundEngineFixture::MakeEngine()
{
    SSoundEngineSetup engineSetup;
    // The lambda keeps this, and the links below point at members, so an engine made here must not
    // outlive the fixture. Each capture output made replaces the pointer in capture.
    engineSetup.makeOutput = [this]() -> std::unique_ptr<IOutput> {
        if (!setup.capture)
            return std::make_unique<NullOutput>(outputClock, setup.devices);
        auto output = std::make_unique<CaptureOutput>(outputClock, setup.devices);
        capture = output.get();
        return output;
    };
    engineSetup.clock = &clock;
    engineSetup.entities = &entities;
    engineSetup.video = &video;
    engineSetup.frontEnd = &frontEnd;
    engineSetup.rays = setup.rays;
    engineSetup.foliage = setup.foliage;
    engineSetup.callLog = setup.callLog;
    return std::make_unique<CSoundEngine>(std::move(engineSetup));
}

std::string SoundEngineFixture::Register(const SoundProjectBuilder& project) { return project.Register(*files); }

bool SoundEngineFixture::Load(const SoundProjectBuilder& project, bool preload)
{
    return engine->LoadSoundBank(Register(project), preload);
}

void SoundEngineFixture::Step(float dt, const Vec3& listener, const Quaternion& rotation)
{
    // All clocks move before the update, so the engine already sees the new time. A dt of 0 runs
    // an update without time passing.
    outputClock.Advance(dt);
    clock.realTime += dt;
    clock.gameTime += dt;
    engine->Update(dt, rotation, listener);
}

uint32_t SoundEngineFixture::State(const CSoundInstance& instance)
{
    uint32_t state = 0;
    // A missing event system or a failed query gives all bits set, which keeps it apart from a
    // real state of 0.
    if (!engine->GetEventSystem() || engine->GetEventSystem()->getState(instance.event, &state) != OK)
        return 0xFFFFFFFFu;
    return state;
}

bool SoundEngineFixture::Playing(const CSoundInstance& instance)
{
    const uint32_t state = State(instance);
    // The failure value has the playing bit set too, so it must be ruled out before the mask.
    return state != 0xFFFFFFFFu && (state & EVENT_STATE_PLAYING) != 0;
}

std::vector<std::string> SoundEngineFixture::CallNames() const
{
    return CallLogReader(engine->GetEventSystem()->getCallLog()).Names();
}

SoundProjectBuilder GlobalProject(const std::vector<std::string>& rules)
{
    SoundProjectBuilder global("global");
    for (const char* name : {"music", "musiccombat", "guiVO", "gui", "cutscene", "hits", "player", "footstep",
                             "explosion", "ambient", "weapon"})
        global.Category(name);
    const uint32_t group = global.Group("category_ducking");
    for (size_t index = 0; index < rules.size(); ++index)
        global.Project().AddGroupProperty(group, "rule" + std::to_string(index), USERPROPERTY_STRING, rules[index],
                                          0.0f);
    // 800 samples at 8000 Hz last 0.1 s.
    const uint32_t silence = global.Sample("silence", SOUND_FORMAT_PCM16, 1, 8000, 800);
    global.Event("category_ducking/gamepaused", {silence}, "gui");
    global.Event("category_ducking/gamepausedMovie", {silence}, "gui");
    REVERB_PROPERTIES room = REVERB_PRESET_OFF;
    room.Room = -1000;
    room.RoomHF = -600;
    room.DecayTime = 0.8f;
    room.Reverb = -300;
    room.Density = 100.0f;
    global.Preset("room", room);
    // The hall starts as a copy of the room, so the two differ only in decay time and reverb
    // level.
    REVERB_PROPERTIES hall = room;
    hall.DecayTime = 2.8f;
    hall.Reverb = 200;
    global.Preset("hall", hall);
    return global;
}

SoundProjectBuilder TestProject(const std::vector<std::pair<std::string, std::string>>& eventsAndCategories,
                                const std::string& name)
{
    SoundProjectBuilder project(name);
    std::set<std::string> categories;
    // The insert succeeds only for a name not seen before: two events in "weapon" add that
    // category once, and an empty name adds none.
    for (const auto& entry : eventsAndCategories)
        if (!entry.second.empty() && categories.insert(entry.second).second)
            project.Category(entry.second);
    const uint32_t sample = project.Sample("tone", SOUND_FORMAT_PCM16, 1, 8000, 16000);
    for (const auto& entry : eventsAndCategories)
    {
        const uint32_t event = project.Event("sfx/" + entry.first, {sample}, entry.second);
        project.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
        project.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 10.0f);
        project.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 16.0f);
    }
    return project;
}

size_t InstancesNamed(CSoundEngine& engine, const std::string& name)
{
    size_t count = 0;
    for (const CSoundInstance* instance : engine.GetInstances())
        count += instance->eventName == name;
    return count;
}
