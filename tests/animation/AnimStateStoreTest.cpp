// Saved animation states: a running controller saved and loaded into a
// fresh one, definitions that changed since, the store's entry order and
// image, and damaged images and states.
#include "BlendTreeControllerFixture.h"

#include "animation/AnimStateStore.h"
#include "animation/blendtree/OverrideNodeEventHandler.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "core/BinarySerialization.h"
#include "core/MurmurHash2.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <random>

using namespace BinarySerialization;

namespace
{
// The saved state as bytes. The tests also use it to compare controllers: if two skeletons save
// the same bytes, everything the format holds is equal in them.
std::vector<uint8_t> SavedBytes(const CAnimAnimatedSkeleton& skeleton)
{
    CMemoryWriter writer;
    skeleton.SaveAnimationState(writer);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
}

// The whole store as it would be written out: version, names, entry table, data length, data and a
// closing hash.
std::vector<uint8_t> Image(const CAnimStateStore& store)
{
    std::vector<uint8_t> image;
    CVectorWriter writer(image);
    store.WriteTo(writer);
    return image;
}

// False means that something in the image was refused, not that the store is empty: entries whose
// own state is sound can still be loaded afterwards.
bool ReadImage(CAnimStateStore& store, const std::vector<uint8_t>& image)
{
    CRangeReader reader(image.data(), image.size());
    return store.ReadFrom(reader);
}

// Overwrites four bytes in place, lowest byte first whatever the machine's own order: 5 becomes 05
// 00 00 00. The bytes must exist already, as nothing is appended.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + size_t(b)] = uint8_t(value >> (8 * b));
}

// Where the data starts in an image without names.
size_t DataStart(size_t entries) { return 2 + 2 + 2 + entries * 16 + 4; }

// After changing state bytes of a one-state image: both hashes made right
// again, so the damage reaches the readers.
void Rehash(std::vector<uint8_t>& image)
{
    // With one entry the data starts at 2 + 2 + 2 + 16 + 4 = 26. The last four bytes of the image
    // are the closing hash and do not count as data.
    const size_t data = DataStart(1);
    const uint32_t length = uint32_t(image.size() - data - 4);
    // The entry's hash is the last of its four words, after id, offset and length, so it stands at
    // 6 + 12 = 18. A single state fills the whole data, so both hashes cover the same bytes and
    // differ by their seeds.
    PutU32(image, 2 + 2 + 2 + 12, MurmurHash2(image.data() + data, int32_t(length), CAnimStateStore::kStateSeed));
    PutU32(image, image.size() - 4, MurmurHash2(image.data() + data, int32_t(length), CAnimStateStore::kDataSeed));
}
} // namespace

class AnimStateStoreTest : public BlendTreeControllerTest
{
protected:
    // The standard tree with the custom slots, two parameters (a scalar and
    // a point, plus extraParameters more) and a named private value; without
    // withWalk the walk state is left out.
    CTestKind& RichKind(int extraParameters = 0, bool withWalk = true, const char* machine = "Root")
    {
        CTestKind& kind = NewKind();
        // The function is kept in the kind and can run after this call has returned, so it
        // captures the arguments by value. machine is a pointer that stays valid because the
        // callers pass literals.
        kind.read = [this, extraParameters, withWalk, machine](CTestKind& k,
                                                                CBlendTreeControllerDefinition::CDefinitionContext&) {
            auto* select = new CAnimNodeSelectDefinition();
            k.SetRoot(select);
            CBlendTreeFSMDefinition* fsm = k.NewFSMDefinition(String(machine), *select, 0, true);
            fsm->AddState(String("idle"), k.Leaf(idleClip, true), nullptr);
            // Leaving walk out moves the later states down by one, so a saved state index would
            // mean another state there.
            if (withWalk)
                fsm->AddState(String("walk"), k.Leaf(walkClip, true), nullptr);
            fsm->AddState(String("aim"), k.Leaf(aimClip, false), nullptr);
            // A layered state whose override a custom handler turns on.
            auto* layered = new CAnimNodeOverrideDefinition(*k.GetPrototypeSkeleton(), k.Leaf(idleClip, true),
                                                            k.Leaf(walkClip, true));
            layered->SetIndex(k.TakeNamedIndex());
            layered->SetBoneMaskHierarchy(*k.GetPrototypeSkeleton(), "b1", 1.0f);
            fsm->AddState(String("layered"), layered, nullptr);
            k.AddEventHandlerDefinition(new COverrideNodeEventHandlerDefinition(
                *layered, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("on")),
                CBlendTreeSignal(EAnimationEvents::CUSTOM, String("off")), 0.2f, String("Layer"), false, false));
            // Runs before the slots are made, so the transitions from idle lead to the named
            // states and not to the custom slots. A PLAY signal with a state's name takes the
            // machine there.
            for (uint32_t s = 1; s < fsm->GetStateCount(); ++s)
                fsm->AddTransition(0, s, CBlendTreeSignal(EAnimationEvents::PLAY, fsm->GetState(s).GetName()), 0.2f,
                                   nullptr);
            k.SpawnSlots(*fsm);
            k.AddParameter(CBlendTreeControllerDefinition::PARAMETER_SCALAR, 1.0f, nullptr);
            k.AddParameter(CBlendTreeControllerDefinition::PARAMETER_POINT, 2.0f, nullptr);
            for (int i = 0; i < extraParameters; ++i)
                k.AddParameter(CBlendTreeControllerDefinition::PARAMETER_ANGLE, 1.0f, nullptr);
            k.AddPrivateValue(0.25f, String("p"));
            return true;
        };
        return Loaded(kind);
    }

    // Refusals are said here instead of on standard error.
    CRecordingMessageSink messages;

    // A controller of kind on a skeleton with three master weights.
    CBlendTreeController& Fresh(CTestKind& kind, int32_t owner)
    {
        CBlendTreeController& controller = NewController(kind, owner);
        controller.GetSkeleton()->SetBlendTreeMasterWeightsCount(3);
        return controller;
    }

    // Away from every default: a walking machine with a pending signal,
    // moving parameters, a private value, speed, a custom animation in slot
    // 1, master weights.
    CBlendTreeController& Running(CTestKind& kind, int32_t owner = 7)
    {
        // The order matters. Walk is reached first, the parameters are set and ticked once so that
        // they are still moving, and the "later" signal fits no transition and stays pending.
        CBlendTreeController& controller = Fresh(kind, owner);
        Tick(2);
        controller.PlayAnimation(String("walk"));
        Tick(3);
        controller.SetParameter(0, 5.0f);
        controller.SetVectorParameter(1, 1.0f, 2.0f);
        Tick(1);
        controller.SetPrivateValue(controller.GetPrivateValueId(String("p")), 0.75f);
        controller.SetSpeed(1.5f);
        controller.GetFSM(0).HandleEvent(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("later")), true);
        // The handler on and its override fading in.
        controller.ActivateById(kHandlerIdBit);
        controller.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("on")));
        CAnimAnimatedSkeleton& skeleton = *controller.GetSkeleton();
        // Gives the weights 0.5, 1.5 and 2.5, so a weight loaded into the wrong place shows.
        for (int32_t i = 0; i < 3; ++i)
            skeleton.SetBlendTreeMasterWeight(i, 0.5f + float(i));
        skeleton.Step(0.05f);
        return controller;
    }
};

TEST_F(AnimStateStoreTest, RunningControllerComesBackInAFreshOne)
{
    CTestKind& kind = RichKind();
    CBlendTreeController& saved = Running(kind);
    // Makes sure the saved machine has left its starting state 0; otherwise a load that did
    // nothing could pass.
    ASSERT_EQ(saved.GetFSM(0).GetCurrentState(), 1);
    const std::vector<uint8_t> bytes = SavedBytes(*saved.GetSkeleton());

    CBlendTreeController& fresh = Fresh(kind, 8);
    CMemoryReader reader(bytes.data(), uint32_t(bytes.size()));
    fresh.GetSkeleton()->LoadAnimationState(reader);
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.GetPosition(), bytes.size());
    // Saving the fresh controller again must give the same bytes, which covers everything in the
    // format at once. The checks below name single parts, so a failure says more.
    EXPECT_EQ(SavedBytes(*fresh.GetSkeleton()), bytes);

    EXPECT_EQ(fresh.GetFSM(0).GetCurrentState(), 1);
    EXPECT_EQ(fresh.GetFSM(0).GetPending().name, String("later"));
    EXPECT_EQ(fresh.GetSpeed(), 1.5f);
    EXPECT_EQ(fresh.GetPrivateValue(fresh.GetPrivateValueId(String("p"))), 0.75f);
    EXPECT_EQ(fresh.GetMovingParameterCount(), saved.GetMovingParameterCount());
    EXPECT_EQ(fresh.GetParameter(0), saved.GetParameter(0));
    // The third weight set in Running: 0.5 + 2.
    EXPECT_EQ(fresh.GetSkeleton()->GetBlendTreeMasterWeight(2), 2.5f);
    const auto& layer = static_cast<const COverrideNodeEventHandler&>(fresh.GetHandler(0));
    EXPECT_TRUE(layer.IsOn());
    EXPECT_TRUE(layer.IsActive());
    // The list of active handlers has to be rebuilt too. A handler that is on but missing from it
    // would not be in step with its own flag.
    EXPECT_EQ(fresh.GetActiveHandlers(), std::vector<uint32_t>{0});
    ASSERT_NE(layer.GetOverrideNode(), nullptr);
    EXPECT_EQ(layer.GetOverrideNode()->GetTargetBalance(), 1.0f);
    // Loading ran no entry actions: no agent event came from it.
    EXPECT_EQ(fresh.GetActiveFSMs(), saved.GetActiveFSMs());
}

TEST_F(AnimStateStoreTest, CustomSlotSurvivesAndOddSlotsBecomeZero)
{
    CTestKind& kind = RichKind();
    CBlendTreeController& saved = Running(kind);
    ASSERT_TRUE(saved.PlayCustomAnimationFile(aimClip, 0.2f, false, false));
    Tick(1);
    // Slot 1 and not 0, because 0 is also what a refused slot becomes in the second half of the
    // test.
    ASSERT_EQ(saved.GetCustomSlot(), 1);
    std::vector<uint8_t> bytes = SavedBytes(*saved.GetSkeleton());
    CBlendTreeController& fresh = Fresh(kind, 8);
    CMemoryReader reader(bytes.data(), uint32_t(bytes.size()));
    fresh.GetSkeleton()->LoadAnimationState(reader);
    EXPECT_EQ(fresh.GetCustomSlot(), 1);
    EXPECT_EQ(fresh.GetCurrentCustomAnimation(), saved.GetCurrentCustomAnimation());
    EXPECT_EQ(SavedBytes(*fresh.GetSkeleton()), bytes);

    // The slot word is the controller block's second value.
    PutU32(bytes, 12, 5);
    CBlendTreeController& odd = Fresh(kind, 9);
    CMemoryReader oddReader(bytes.data(), uint32_t(bytes.size()));
    odd.GetSkeleton()->LoadAnimationState(oddReader);
    EXPECT_FALSE(oddReader.HasError());
    EXPECT_EQ(odd.GetCustomSlot(), 0);
}

// One saved state is loaded into three definitions that differ from the saved one. A part that no
// longer fits is left out, and the parts after it must still be read from the right place.
TEST_F(AnimStateStoreTest, ChangedDefinitionsLoadWhatStillFits)
{
    CTestKind& kind = RichKind();
    CBlendTreeController& saved = Running(kind);
    const std::vector<uint8_t> bytes = SavedBytes(*saved.GetSkeleton());

    // A definition that gained a parameter: parameters stay, the rest loads.
    CTestKind& gained = RichKind(1);
    CBlendTreeController& moreParameters = Fresh(gained, 8);
    CMemoryReader reader(bytes.data(), uint32_t(bytes.size()));
    moreParameters.GetSkeleton()->LoadAnimationState(reader);
    EXPECT_FALSE(reader.HasError());
    // The saved block has two parameters and the definition three, so none is taken over, not even
    // the first two. Parameter 0 keeps its start value although 5 had been set as its goal before
    // saving.
    EXPECT_EQ(moreParameters.GetParameter(0), 0.0f);
    EXPECT_EQ(moreParameters.GetFSM(0).GetCurrentState(), 1);
    EXPECT_EQ(moreParameters.GetSpeed(), 1.5f);

    // A definition that lost the current state: the starting state, directly.
    CTestKind& lost = RichKind(0, false);
    CBlendTreeController& fewerStates = Fresh(lost, 9);
    // Empties the script's event list, so the check for no events below sees those of the load
    // alone.
    Run("::events <- []");
    CMemoryReader lostReader(bytes.data(), uint32_t(bytes.size()));
    fewerStates.GetSkeleton()->LoadAnimationState(lostReader);
    EXPECT_FALSE(lostReader.HasError());
    // The current state is saved by name. "walk" is not found here, so the machine goes to state 0
    // without a transition and without running entry actions.
    EXPECT_EQ(fewerStates.GetFSM(0).GetCurrentState(), 0);
    EXPECT_EQ(fewerStates.GetParameter(0), saved.GetParameter(0));
    EXPECT_EQ(fewerStates.GetPrivateValue(0), 0.75f);
    EXPECT_TRUE(AgentEvents().empty());

    // A renamed machine: its block is skipped, the rest loads.
    CTestKind& renamed = RichKind(0, true, "Body");
    CBlendTreeController& otherName = Fresh(renamed, 10);
    CMemoryReader renamedReader(bytes.data(), uint32_t(bytes.size()));
    otherName.GetSkeleton()->LoadAnimationState(renamedReader);
    EXPECT_FALSE(renamedReader.HasError());
    // "Body" matches no saved machine, so it stays as it was made: starting state, nothing
    // pending.
    EXPECT_EQ(otherName.GetFSM(0).GetCurrentState(), 0);
    EXPECT_TRUE(otherName.GetFSM(0).GetPending().IsEmpty());
    EXPECT_EQ(otherName.GetParameter(0), saved.GetParameter(0));
    EXPECT_EQ(otherName.GetSpeed(), 1.5f);
}

TEST_F(AnimStateStoreTest, MachineBlockBytes)
{
    // No tick and no signal before saving, since the golden bytes describe the machine just as it
    // starts.
    CBlendTreeController& controller = Fresh(RichKind(), 7);
    CMemoryWriter writer;
    controller.GetFSM(0).SaveState(writer);
    // From anim_state_golden.py: the machine "Root" over idle, walk, aim,
    // layered and the two custom slots, running in idle, nothing pending.
    const std::vector<uint8_t> golden = {0xFE, 0xFE, 0xFE, 0xFE, 0x23, 0x00, 0x00, 0x00, 0x77, 0x41, 0x6C, 0xC6, 0x05,
                                         0x00, 0x00, 0x00, 0x69, 0x64, 0x6C, 0x65, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength()), golden);
}

TEST_F(AnimStateStoreTest, OverrideHandlerSavesOnThenActive)
{
    CTestKind& kind = RichKind();
    CBlendTreeController& controller = Fresh(kind, 7);
    // Belongs to no tree, so the test deletes it at the end. The handlers get no override node,
    // which shows that their two flags are saved and loaded without one.
    auto* node = new CAnimNodeAnimationSlotDefinition();
    COverrideNodeEventHandlerDefinition definition(*node, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("on")),
                                                   CBlendTreeSignal(EAnimationEvents::CUSTOM, String("off")), 0.2f,
                                                   String("h"), false, false);
    COverrideNodeEventHandler saved(definition, controller, nullptr);
    saved.Activate();
    saved.TurnOn();
    CMemoryWriter writer;
    saved.SaveState(writer);
    ASSERT_EQ(writer.GetLength(), 2u);
    EXPECT_EQ(writer.GetData()[0], 1);
    EXPECT_EQ(writer.GetData()[1], 1);
    COverrideNodeEventHandler fresh(definition, controller, nullptr);
    // The new handler has been neither activated nor turned on, so both flags can come from the
    // two bytes alone.
    CMemoryReader reader(writer.GetData(), writer.GetLength());
    fresh.LoadState(reader);
    EXPECT_TRUE(fresh.IsOn());
    EXPECT_TRUE(fresh.IsActive());
    delete node;
}

// The table is sorted by agent id, while the data keeps the order of the Save calls. The test
// follows both through saving an agent twice, writing and reading.
TEST_F(AnimStateStoreTest, EntriesByAgentIdAndTheSmallestImage)
{
    CAnimStateStore empty;
    const std::vector<uint8_t> smallest = Image(empty);
    // From anim_state_golden.py: version, no names, no entries, no data,
    // the hash of zero bytes.
    EXPECT_EQ(smallest, (std::vector<uint8_t>{0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xA0,
                                              0x3C, 0x5A}));
    CAnimStateStore none;
    EXPECT_TRUE(ReadImage(none, smallest));
    EXPECT_TRUE(none.GetEntries().empty());

    CTestKind& kind = RichKind();
    CAnimStateStore store;
    // Saved as 7, 3, 5, so the order of the calls differs from the order of the ids.
    for (int32_t agent : {7, 3, 5})
        store.Save(uint32_t(agent), *Running(kind, agent).GetSkeleton());
    std::vector<CAnimStateStore::SEntry> entries = store.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].agentId, 3u);
    EXPECT_EQ(entries[1].agentId, 5u);
    EXPECT_EQ(entries[2].agentId, 7u);
    // Offsets in the order of the calls: 7, 3, 5.
    EXPECT_EQ(entries[2].offset, 0u);
    // Agent 7 starts at 0, agent 3 follows after 7's length and agent 5 after 3's.
    EXPECT_EQ(entries[0].offset, entries[2].length);
    EXPECT_EQ(entries[1].offset, entries[0].offset + entries[0].length);

    // Agent 3 again: one entry, at the second state; both stay in the data.
    const uint32_t before = store.GetDataLength();
    store.Save(3, *Running(kind, 3).GetSkeleton());
    entries = store.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    // Saving an agent again appends the new state and points its entry there. The old bytes stay
    // in the data without an entry, so the data grows by the new length and the other offsets
    // remain valid.
    EXPECT_EQ(entries[0].offset, before);
    EXPECT_EQ(store.GetDataLength(), before + entries[0].length);

    // The image's table in id order; a reading store gives the same.
    CAnimStateStore reading;
    ASSERT_TRUE(ReadImage(reading, Image(store)));
    const std::vector<CAnimStateStore::SEntry> read = reading.GetEntries();
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(read[i].agentId, entries[i].agentId);
        EXPECT_EQ(read[i].offset, entries[i].offset);
        EXPECT_EQ(read[i].hash, entries[i].hash);
    }

    // A skeleton without a controller: length 0, and it loads as true.
    CAnimStateStore bare;
    bare.Save(4, Skeleton());
    EXPECT_EQ(bare.GetEntries()[0].length, 0u);
    CAnimStateStore bareRead;
    ASSERT_TRUE(ReadImage(bareRead, Image(bare)));
    EXPECT_TRUE(bareRead.Load(4, Skeleton()));
    // An agent without an entry gives false, which tells it apart from agent 4's empty state.
    EXPECT_FALSE(bareRead.Load(5, Skeleton()));
}

TEST_F(AnimStateStoreTest, StoreRoundTripAndOneDamagedState)
{
    CTestKind& kind = RichKind();
    CAnimStateStore store;
    std::vector<uint8_t> states[3];
    const int32_t agents[3] = {3, 5, 7};
    for (int i = 0; i < 3; ++i)
    {
        CBlendTreeController& controller = Running(kind, agents[i]);
        // Speeds 1, 2 and 3 make the three states differ, so an entry that leads to the wrong
        // state is found.
        controller.SetSpeed(1.0f + float(i));
        states[i] = SavedBytes(*controller.GetSkeleton());
        store.Save(uint32_t(agents[i]), *controller.GetSkeleton());
    }
    std::vector<uint8_t> image = Image(store);
    CAnimStateStore sound;
    ASSERT_TRUE(ReadImage(sound, image));
    for (int i = 0; i < 3; ++i)
    {
        CBlendTreeController& fresh = Fresh(kind, 20 + i);
        EXPECT_TRUE(sound.Load(uint32_t(agents[i]), *fresh.GetSkeleton()));
        EXPECT_EQ(SavedBytes(*fresh.GetSkeleton()), states[i]);
    }

    // One byte of agent 5's state (saved second) changed.
    image[DataStart(3) + states[0].size() + 20] ^= 0x40;
    CAnimStateStore damaged;
    // The image as a whole is refused, but the damage stays with the state it is in: 5 does not
    // load and leaves its target alone, while 3 and 7 still load.
    EXPECT_FALSE(ReadImage(damaged, image));
    CBlendTreeController& target = Fresh(kind, 30);
    const std::vector<uint8_t> untouched = SavedBytes(*target.GetSkeleton());
    EXPECT_FALSE(damaged.Load(5, *target.GetSkeleton()));
    EXPECT_EQ(SavedBytes(*target.GetSkeleton()), untouched);
    EXPECT_TRUE(damaged.Load(3, *Fresh(kind, 31).GetSkeleton()));
    EXPECT_TRUE(damaged.Load(7, *Fresh(kind, 32).GetSkeleton()));
}

TEST_F(AnimStateStoreTest, DamagedImagesAreRefusedWithoutHarm)
{
    CTestKind& kind = RichKind();
    CAnimStateStore store;
    store.Save(5, *Running(kind).GetSkeleton());
    const std::vector<uint8_t> image = Image(store);
    CBlendTreeController& target = Fresh(kind, 8);
    const std::vector<uint8_t> untouched = SavedBytes(*target.GetSkeleton());

    // Every strict prefix: refused, nothing loads.
    for (size_t size = 0; size < image.size(); ++size)
    {
        const std::vector<uint8_t> prefix(image.begin(), image.begin() + std::ptrdiff_t(size));
        CAnimStateStore cut;
        EXPECT_FALSE(ReadImage(cut, prefix)) << size;
        EXPECT_FALSE(cut.Load(5, *target.GetSkeleton())) << size;
    }
    EXPECT_EQ(SavedBytes(*target.GetSkeleton()), untouched);

    struct SCase
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const size_t table = 2 + 2 + 2;
    // The table starts at byte 6: an entry's offset is 4 bytes into it, its length 8. The data
    // length is the word just before the data. The large values would also wrap around if offset
    // and length were simply added in 32 bits.
    const SCase cases[] = {
        {"another version", 0, 12},
        {"a huge data length", DataStart(1) - 4, 0xFFFFFFF0u},
        {"an entry past the data", table + 4, 0x7FFFFFF0u},
        {"an entry length past the data", table + 8, 0xFFFFFFFFu},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = image;
        // The version takes two bytes, and a four-byte write would overwrite the name count behind
        // it. Changing the low byte from 13 to 12 is enough.
        if (c.at == 0)
            bad[0] = uint8_t(c.value);
        else
            PutU32(bad, c.at, c.value);
        CAnimStateStore read;
        // The result is not looked at, because what counts is that the state cannot be loaded
        // afterwards and the target stays the same.
        ReadImage(read, bad);
        EXPECT_FALSE(read.Load(5, *target.GetSkeleton()));
        EXPECT_EQ(SavedBytes(*target.GetSkeleton()), untouched);
    }

    // A name of 4096 bytes in the table.
    std::vector<uint8_t> named = {13, 0, 1, 0, 0x00, 0x10};
    named.resize(named.size() + 4096, 'n');
    named.insert(named.end(), image.begin() + 4, image.end());
    CAnimStateStore longName;
    EXPECT_FALSE(ReadImage(longName, named));
    EXPECT_TRUE(longName.GetEntries().empty());
    EXPECT_EQ(messages.Count("a name longer than 4095 bytes"), 1u);
    // Just the version case may say this. A prefix too short to hold the version must not be
    // reported as another version.
    EXPECT_EQ(messages.Count("another format version"), 1u);
    EXPECT_GE(messages.Count("lies outside the data"), 2u);
}

// The damage gets past the hashes here and reaches the state readers. A load may accept the
// changed bytes or refuse them, but a refusal must leave the target exactly as it was.
TEST_F(AnimStateStoreTest, FlippedStatesWithRightHashesNeverHalfApply)
{
    CTestKind& kind = RichKind();
    CAnimStateStore store;
    store.Save(5, *Running(kind).GetSkeleton());
    const std::vector<uint8_t> image = Image(store);
    const size_t data = DataStart(1);
    const size_t length = image.size() - data - 4;
    CBlendTreeController& target = Fresh(kind, 8);

    // A fixed seed gives the same flips on each run, so a failing index can be repeated.
    std::mt19937 random(65);
    int refused = 0;
    for (size_t i = 0; i < length; ++i)
    {
        std::vector<uint8_t> bad = image;
        // Each byte of the state has one of its bits flipped in turn. Every third image also gets
        // a random byte at a random place, so damage in two places is tried too.
        bad[data + i] ^= uint8_t(1u << (random() % 8));
        if (i % 3 == 0)
            bad[data + random() % length] = uint8_t(random());
        Rehash(bad);
        CAnimStateStore read;
        // The hashes match again, so the store must take the image; otherwise the loads below
        // would test nothing.
        ASSERT_TRUE(ReadImage(read, bad));
        // Accepted garbage changes the target: compare with its state now.
        const std::vector<uint8_t> before = SavedBytes(*target.GetSkeleton());
        if (read.Load(5, *target.GetSkeleton()))
            continue;
        ++refused;
        EXPECT_EQ(SavedBytes(*target.GetSkeleton()), before) << i;
    }
    // Flips in markers and sizes are caught by the block reader.
    EXPECT_GT(refused, 0);
}

TEST_F(AnimStateStoreTest, MovingParametersOutsideOrRepeatedAreDropped)
{
    CTestKind& kind = RichKind();
    CBlendTreeController& controller = Fresh(kind, 7);
    // A controller block written by hand: speed, slot, blend time, the one
    // machine and handler, the two parameters, moving indices 1, 7, 1, 0,
    // one value.
    CMemoryWriter writer;
    // The values go out in the order LoadState reads them, inside one outer block. Machines,
    // handlers, parameters, moving indices and private values each get a block of their own within
    // it.
    writer.BeginBlock();
    writer.WriteF32(1.0f);
    writer.WriteI32(0);
    writer.WriteF32(0.0f);
    writer.BeginBlock();
    // The names have to match the definition's machine and handler, since a block with another
    // name is skipped.
    writer.WriteString(String("Root"));
    controller.GetFSM(0).SaveState(writer);
    writer.EndBlock();
    writer.BeginBlock();
    writer.WriteString(String("Layer"));
    controller.GetHandler(0).SaveState(writer);
    writer.EndBlock();
    writer.BeginBlock();
    writer.WriteU32(2);
    for (int32_t kindOf : {0, 2})
    {
        writer.BeginBlock();
        writer.WriteI32(kindOf);
        // Writes 0, 1, 2, 3 for each parameter, so the value read back tells which of the four was
        // taken.
        for (int v = 0; v < 4; ++v)
            writer.WriteF32(float(v));
        writer.EndBlock();
    }
    writer.EndBlock();
    writer.BeginBlock();
    // There are two parameters, so 7 lies outside, and the second 1 repeats the first. What
    // remains is 1 and 0, a count of 2.
    const uint32_t moving[] = {1, 7, 1, 0};
    writer.WriteU32Array(moving, 4);
    writer.EndBlock();
    writer.BeginBlock();
    writer.WriteF32(0.5f);
    writer.EndBlock();
    writer.EndBlock();

    CMemoryReader reader(writer.GetData(), writer.GetLength());
    controller.LoadState(reader);
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(controller.GetMovingParameterCount(), 2u);
    // The first two of the four values are the current x and y, here 0 and 1.
    EXPECT_EQ(controller.GetParameter(1), 0.0f);
    EXPECT_EQ(controller.GetParameterY(1), 1.0f);
    EXPECT_EQ(controller.GetPrivateValue(0), 0.5f);
}
