// The manager's prototype cache: the suffix rule, shared prototypes that
// copies never change, refusals and two threads loading at once.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AnimatixFixtures.h"
#include "support/RecordingMessageSink.h"

// Feeds small object files to the manager and checks what its cache returns and remembers. PreLoad
// completes the path and hands out the one shared prototype, or an empty handle on failure;
// LoadFromFile goes through the same cache but fills the caller's object with a copy. The tests
// therefore compare pointers to prove sharing, and whole trees or uids to prove that copies stand
// apart. Refused files are remembered too, in a count separate from the prototypes.
TEST(AnimatixManager, PreLoadAppendsTheSuffixUnlessItIsThere)
{
    CAnimatixRig rig;
    rig.AddFile("animatix\\a.aix", "<object id=\"a\" />");
    // Asking for "b.aix" must not find this file: the path already ends in the suffix, so nothing
    // is appended and no such file exists.
    rig.AddFile("animatix\\b.aix.aix", "<object id=\"b\" />");
    // The suffix check is case-sensitive: "c.AIX" does not count as having it and becomes
    // "c.AIX.aix".
    rig.AddFile("animatix\\c.AIX.aix", "<object id=\"c\" />");
    rig.AddFile("x.aix", "<object id=\"x\" />");
    struct SCase
    {
        const char* path;
        const char* id;
    } cases[] = {
        {"animatix\\a", "a"}, {"animatix\\a.aix", "a"}, {"animatix\\b.aix", "<none>"},
        {"animatix\\c.AIX", "c"},
    };
    for (const SCase& c : cases)
    {
        const CAnimatixObject::Handle prototype = rig.manager->PreLoad(rig.DataPath(c.path));
        EXPECT_EQ(prototype ? std::string(prototype->id.GetText()) : "<none>", c.id) << c.path;
    }
    // A path shorter than four characters always gets the suffix.
    rig.files.CreateVirtualFile(String("x.aix"), "<object id=\"x\" />", 17);
    const CAnimatixObject::Handle shortPath = rig.manager->PreLoad(String("x"));
    ASSERT_TRUE(shortPath);
    EXPECT_EQ(rig.manager->PreLoad(String("x.aix")).Get(), shortPath.Get()) << "cached under the full path";
}

TEST(AnimatixManager, CopiesNeverChangeThePrototype)
{
    CAnimatixRig rig;
    rig.AddFile("animatix\\menu.aix", "<object id=\"menu\"><object id=\"item\" /></object>");
    const String path = rig.DataPath("animatix\\menu");
    const CAnimatixObject::Handle prototype = rig.manager->PreLoad(path);
    ASSERT_TRUE(prototype);
    // A separate clone taken before any change, as the reference for the comparison below.
    const CAnimatixObject::Handle before = prototype->Clone();
    STreeHold copy(CAnimatixObject::Handle(new CAnimatixObject()));
    ASSERT_TRUE(copy->LoadFromFile(path));
    // Three kinds of change to the copy: a property of a child, a new child, and the removal of
    // all children. Any node still shared with the prototype would show up in IsEqual.
    copy->FindChild(String("item"), false)->SetAlpha(0.5f);
    copy->CreateItem("extra");
    copy->DeleteChildren();
    EXPECT_TRUE(prototype->IsEqual(*before));
    EXPECT_EQ(rig.manager->PreLoad(path).Get(), prototype.Get()) << "the prototype itself, shared";
    before->Clear();
}

TEST(AnimatixManager, RefusedFilesAreReportedOnceAndNotCached)
{
    CAnimatixRig rig;
    CRecordingMessageSink sink;
    struct SCase
    {
        const char* file;
        const char* text;
        const char* why;
    } cases[] = {
        {"animatix\\broken.aix", "<object id=\"a\"", "not well-formed"},
        {"animatix\\other.aix", "<object><image /></object>", "unexpected element \"image\""},
        {"animatix\\curve.aix", "<object><curve id=\"spin\" /></object>", "names no track"},
        {"animatix\\child.aix", "<object><object><object><frame /></object></object></object>", "\"frame\""},
        {"animatix\\comment.aix", "<object><!-- note --></object>", "not well-formed"},
        {"animatix\\empty.aix", "", "the file is empty"},
    };
    for (const SCase& c : cases)
    {
        if (*c.text != 0)
            rig.AddFile(c.file, c.text);
        else  // an empty in-memory file does not open: an empty one on disk
        {
            std::filesystem::create_directories(std::filesystem::path(rig.DiskFile("data/animatix").GetText()));
            // The unnamed stream creates the file and closes it in the same statement, leaving it
            // at zero bytes.
            std::ofstream(rig.DiskFile("data/animatix/empty.aix").GetText());
        }
        const String path = rig.DataPath(c.file);
        EXPECT_FALSE(rig.manager->PreLoad(path)) << c.file;
        // The second request fails again but must not add a message; the count of 1 below covers
        // both calls.
        EXPECT_FALSE(rig.manager->PreLoad(path)) << c.file;
        // Cuts the nine characters of "animatix\" so that the bare file name is searched for in
        // the messages.
        const std::string name = std::string(c.file).substr(9);
        EXPECT_EQ(sink.Count(name), 1u) << c.file;
        EXPECT_NE(sink.lines.back().find(c.why), std::string::npos) << sink.lines.back();
        STreeHold object(CAnimatixObject::Handle(new CAnimatixObject(String("kept"))));
        EXPECT_FALSE(object->LoadFromFile(path));
        EXPECT_EQ(object->id, String("kept")) << "a failed load leaves the object as it was";
    }
    // Each of the six files was asked for three times, twice by PreLoad and once by LoadFromFile,
    // and reported once.
    EXPECT_EQ(sink.lines.size(), 6u);
    EXPECT_EQ(rig.manager->GetPrototypeCount(), 0u);
    EXPECT_EQ(rig.manager->GetRefusedCount(), 6u);
    // A missing file is no refusal.
    EXPECT_FALSE(rig.manager->PreLoad(rig.DataPath("animatix\\absent")));
    EXPECT_EQ(sink.lines.size(), 6u);
}

TEST(AnimatixManager, TwoThreadsLoadAndCopyAtOnce)
{
    CAnimatixRig rig;
    std::string text = "<object id=\"root\">";
    for (int i = 0; i < 50; ++i)
        text += "<object id=\"c" + std::to_string(i) + "\"><object /></object>";
    text += "</object>";
    rig.AddFile("animatix\\many.aix", text);
    const String path = rig.DataPath("animatix\\many");
    // One list per thread, so the test itself needs no lock.
    std::vector<int32_t> uids[2];
    auto work = [&](int thread) {
        for (int round = 0; round < 20; ++round)
        {
            CAnimatixObject::Handle tree(new CAnimatixObject());
            // A failed load is not reported here, but leaves the thread's list short of the 2000
            // uids expected below.
            if (!tree->LoadFromFile(path))
                continue;
            for (int32_t uid : tree->childOrder)
            {
                uids[thread].push_back(uid);
                CAnimatixObject* child = tree->GetChild(uid);
                uids[thread].insert(uids[thread].end(), child->childOrder.begin(), child->childOrder.end());
            }
            tree->Clear();
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    // 20 rounds of 50 children with one child each: 20 * (50 + 50) = 2000.
    ASSERT_EQ(uids[0].size(), 2000u);
    ASSERT_EQ(uids[1].size(), 2000u);
    std::set<int32_t> all(uids[0].begin(), uids[0].end());
    all.insert(uids[1].begin(), uids[1].end());
    EXPECT_EQ(all.size(), 4000u) << "every copy's children got uids of their own";
    // However the two first loads overlap, a single prototype may remain in the cache.
    EXPECT_EQ(rig.manager->GetPrototypeCount(), 1u);
    const CAnimatixObject::Handle prototype = rig.manager->PreLoad(path);
    EXPECT_EQ(prototype->childOrder.size(), 50u);
}
