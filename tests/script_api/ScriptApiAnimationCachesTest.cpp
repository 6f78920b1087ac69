// CBlendTreeFactory, CAnimConstraintCache and CCustomAnimationCache: each
// class function reaches
// the animation interface under its own operation, the table and name as
// given (a null name as the empty one); without an interface nothing
// happens.

#include "ScriptApiFixture.h"

#include "script/ScriptObject.h"

#include <string>
#include <vector>

namespace
{
// A recorder that turns each call on the animation interface into one line of text, and a test
// that compares the whole list. The test runs one script twice: first with no interface set, then
// with the recorder installed. The comparison covers order and count as well as content, so a call
// that is dropped, repeated or sent to another operation changes the result.
class CRecordingCaches final : public IScriptAnimation
{
public:
    void BeginBlendTreeCaching() override { calls.push_back("trees begin"); }
    void EndBlendTreeCaching() override { calls.push_back("trees end"); }
    void CreateBlendTreeDefinition(const char* name, const CScriptObject& table) override
    {
        // The name is appended as a C string, so it must not be null here: a script's null has to
        // arrive as "". Reading Class back shows that the table itself came through.
        calls.push_back(std::string("trees define ") + name + " " + std::to_string(table.GetInt("Class")));
    }
    void ClearBlendTreeCache() override { calls.push_back("trees clear"); }
    void BeginConstraintCaching() override { calls.push_back("constraints begin"); }
    void EndConstraintCaching() override { calls.push_back("constraints end"); }
    void CreateSkeletonConstraints(const char* name, const CScriptObject& table) override
    {
        // The size stands for the table: the script passes the array [1, 2], so the line ends in
        // 2.
        calls.push_back(std::string("constraints make ") + name + " " + std::to_string(table.GetSize()));
    }
    void ClearConstraintCache() override { calls.push_back("constraints clear"); }
    void BeginCustomAnimationCaching() override { calls.push_back("custom begin"); }
    void EndCustomAnimationCaching() override { calls.push_back("custom end"); }
    void ClearCustomAnimationCache() override { calls.push_back("custom clear"); }
    void LoadCustomAnimation(const char* name, bool releaseWhenUnused) override
    {
        calls.push_back(std::string("custom load ") + name + (releaseWhenUnused ? " release" : " keep"));
    }
    void UnloadCustomAnimation(const char* name) override { calls.push_back(std::string("custom unload ") + name); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(ScriptApiTest, AnimationCacheFunctionsReachTheAnimationInterface)
{
    // The two null names of the custom cache are expected to leave no line, while the null blend
    // tree name still leaves one.
    const char* script = "CBlendTreeFactory.BeginCacheing();"
                         "CBlendTreeFactory.CreateBlendTreeDefinition(\"rigs/npc\", { Class = 8 });"
                         "CBlendTreeFactory.CreateBlendTreeDefinition(null, { Class = 8 });"
                         "CBlendTreeFactory.EndCacheing(); CBlendTreeFactory.ClearCache();"
                         "CAnimConstraintCache.BeginCacheing();"
                         "CAnimConstraintCache.CreateSkeletonConstraints(\"rigs/legs\", [1, 2]);"
                         "CAnimConstraintCache.EndCacheing(); CAnimConstraintCache.ClearCache();"
                         "CCustomAnimationCache.BeginCacheing();"
                         "CCustomAnimationCache.LoadAnimation(\"anims/wave\", false);"
                         "CCustomAnimationCache.LoadAnimation(null, true);"
                         "CCustomAnimationCache.EndCacheing();"
                         "CCustomAnimationCache.UnloadAnimation(\"anims/wave\");"
                         "CCustomAnimationCache.UnloadAnimation(null); CCustomAnimationCache.ClearCache()";
    // This pass runs with no interface set, before the recorder exists, so it can add nothing to
    // the list.
    Run(script);

    CRecordingCaches caches;
    m_api.GetState().SetAnimation(&caches);
    Run(script);
    // The recorder is a local, so its address is taken out of the state before the test returns
    // and the object goes away.
    m_api.GetState().SetAnimation(nullptr);
    // The two spaces in "trees define  8" surround an empty name: "trees define " + "" + " " +
    // "8".
    EXPECT_EQ(caches.calls, (std::vector<std::string>{"trees begin", "trees define rigs/npc 8",
                                                      "trees define  8", "trees end",
                                                      "trees clear", "constraints begin",
                                                      "constraints make rigs/legs 2", "constraints end",
                                                      "constraints clear", "custom begin",
                                                      "custom load anims/wave keep", "custom end",
                                                      "custom unload anims/wave", "custom clear"}));
}
