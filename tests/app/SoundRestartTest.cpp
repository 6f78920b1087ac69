/*
 * Checks the exact order of calls RestartSoundEngine makes, with one Log passed as both the sound
 * service and the scripts so that both kinds of call land in a single list.
 */
#include "app/SoundRestart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Log : ISoundService, ISoundRestartScripts
{
    std::vector<std::string> calls;
    bool exists = true;
    bool Exists() override { return exists; }
    void Create() override { calls.push_back("create"); }
    void Destroy() override { calls.push_back("destroy"); }
    void Lock() override { calls.push_back("lock"); }
    void Unlock() override { calls.push_back("unlock"); }
    void CallWorld(const char* f) override { calls.push_back(std::string("world.") + f); }
    void CallMenuManager(const char* f) override { calls.push_back(std::string("menus.") + f); }
};

} // namespace

TEST(SoundRestart, RebuildsTheEngineUnderItsLock)
{
    Log log;
    RestartSoundEngine(log, log);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"lock", "world.PurgeCache", "destroy", "create",
                                                   "world.SoundInit", "menus.SoundInit", "unlock"}));
    // Without an engine the restart must do nothing, not even take the lock. Exists is not logged,
    // so asking it leaves the list empty.
    log.calls.clear();
    log.exists = false;
    RestartSoundEngine(log, log);
    EXPECT_TRUE(log.calls.empty());
}
