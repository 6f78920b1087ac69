// The animation system's view of the agents: move agents answer from their
// behaviour (attachments, blend-tree controller), other ids go to the
// fallback (the program's stand-in agents).
#include "AgentsFakes.h"

#include "agents/AnimationAgentsAdapter.h"
#include "agents/MovementBehavior.h"

#include <gtest/gtest.h>

namespace
{
// Checks which source answers a lookup made through the adapter. The fallback knows one owner, 50,
// with one attachment, 51, while the move agent registers 7 and 8, so each answer shows where it
// came from. The test asks one adapter about both owners and then repeats the foreign id on an
// adapter that has no fallback.
class CFallbackAgents final : public IAnimationAgents
{
public:
    // The name is ignored: owner 50 gives 51 for any name, and other owners give -1.
    int32_t GetAttachmentId(int32_t owner, const String& name) override { return owner == 50 ? 51 : -1; }
    void GetAttachments(int32_t owner, std::vector<SAnimationAttachment>& out) override
    {
        // Clearing first means an unknown owner gives an empty list, not the caller's old entries.
        out.clear();
        if (owner == 50)
            out.push_back(SAnimationAttachment{String("tail"), 51});
    }
};

class AnimationAgentsAdapter : public testing::Test, public CAgentsFixture
{
};
} // namespace

TEST_F(AnimationAgentsAdapter, MoveAgentsAnswerFromTheirBehaviourOthersFromTheFallback)
{
    CMoveAgent& agent = Creature(5, Vec3(0.0f, 0.0f, 0.0f));
    agent.GetBehavior()->RegisterAttachment(String("weapon"), 7);
    agent.GetBehavior()->RegisterAttachment(String("hat"), 8);
    CFallbackAgents fallback;
    CAnimationAgentsAdapter adapter(manager, &fallback);

    EXPECT_EQ(adapter.GetAgent(5), &agent);
    EXPECT_EQ(adapter.GetAttachmentId(5, String("hat")), 8);
    EXPECT_EQ(adapter.GetAttachmentId(5, String("tail")), -1) << "a move agent's own list only";
    // The stale entry shows that the call replaces the list: two entries are expected afterwards,
    // not three.
    std::vector<SAnimationAttachment> attachments{{String("stale"), 1}};
    adapter.GetAttachments(5, attachments);
    ASSERT_EQ(attachments.size(), 2u);
    const auto& list = agent.GetBehavior()->GetAttachments();
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(attachments[i].name == list[i].name) << "the behaviour's order";
        EXPECT_EQ(attachments[i].agentId, list[i].agentId);
    }
    EXPECT_EQ(adapter.GetBlendTreeController(5), nullptr) << "the base behaviour has none";

    EXPECT_EQ(adapter.GetAttachmentId(50, String("tail")), 51);
    adapter.GetAttachments(50, attachments);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].agentId, 51);

    // Without a fallback, a foreign id gets -1, an emptied list and a null controller.
    CAnimationAgentsAdapter alone(manager, nullptr);
    EXPECT_EQ(alone.GetAttachmentId(50, String("tail")), -1);
    alone.GetAttachments(50, attachments);
    EXPECT_TRUE(attachments.empty());
    EXPECT_EQ(alone.GetBlendTreeController(50), nullptr);
}
