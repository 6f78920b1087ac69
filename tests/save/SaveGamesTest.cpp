// Game saves: requests and the "Saving" thread, the containers written
// (checked by Python's zipfile), "profile.bin" rotation, loading, names,
// listing, resume and deletion.
#include "SaveGameFixture.h"
#include "ZipFixtures.h"
#include "support/RecordingMessageSink.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include "save/ZipReader.h"

#include <fstream>

namespace
{
// Reads a container back through CZipReader as a map from entry name to content. A container that
// does not open gives an empty map, and an entry that does not open is left out. Reading a missing
// name with [] gives an empty string, so tests that must tell absent from empty use count. Of two
// entries with one name the later wins.
std::map<std::string, std::string> Entries(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The bytes are declared before the reader, which gets a pointer to them, and so
    // outlive it.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> entries;
    CZipReader zip;
    if (!zip.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return entries;
    for (bool more = zip.GoToFirstFile(); more; more = zip.GoToNextFile())
        if (zip.OpenCurrentFile())
        {
            const std::vector<uint8_t>& content = zip.GetCurrentFileBytes();
            // The content is copied out before the entry is closed, so the map does not depend on
            // the reader.
            entries[zip.GetCurrentFileInfo()->name] = std::string(content.begin(), content.end());
            zip.CloseCurrentFile();
        }
    return entries;
}
} // namespace

// Each row puts one obstacle in the way of an otherwise acceptable request. The request must
// return false, start no save and leave no file; a last, unhindered save then shows that no
// refusal left anything locked.
TEST_F(SaveGameTest, RefusedRequestsChangeNothing)
{
    struct SCase
    {
        const char* name;
        int32_t kind;
        // The immediate rows use kinds 0 and 2, which are refused that way; elsewhere in these
        // tests kind 1, the profile, is saved immediately and accepted.
        bool immediate;
        // A function rather than a value, since the rows change different members of the fixture
        // and one row changes none.
        std::function<void()> arrange;
    };
    const SCase cases[] = {
        {"benchmark", 2, false, [this] { application.benchmark = true; }},
        {"loading", 2, false, [this] { game.loadingState = 1; }},
        {"immediate kind 0", 0, true, [] {}},
        {"immediate kind 2", 2, true, [] {}},
        {"thread not started", 2, false, [this] { game.failThread = true; }},
    };
    for (const SCase& row : cases)
    {
        // Cleared before each arrange, so that a row is refused for its own reason and not for one
        // left by the row before.
        application.benchmark = false;
        game.loadingState = 0;
        game.failThread = false;
        row.arrange();
        CSaveSystem::SRequest request;
        request.kind = row.kind;
        request.immediate = row.immediate;
        EXPECT_FALSE(saves->RequestSave(request)) << row.name;
        EXPECT_FALSE(saves->IsSaving()) << row.name;
        EXPECT_TRUE(Saves().empty()) << row.name;
    }
    // The thread that did not start left the lock and the pause alone: the
    // next request runs.
    game.failThread = false;
    EXPECT_TRUE(Save(0));
    EXPECT_EQ(Saves().size(), 1u);
}

// Follows a kind 2 save from the request to the hidden icon. RequestSave does the preparation on
// the calling thread, a tick lets the thread go on, and the thread gathers, waits for the capture
// and writes the game container and the profile.
TEST_F(SaveGameTest, AThreadedSaveRunsThroughItsStatesAndWritesBothContainers)
{
    game.readyAfterSleeps = 2;
    CSaveSystem::SRequest request;
    request.kind = 2;
    request.checkpoint = String("gate");
    request.saveName = String("quicksave");
    request.captureVector = Vec3{5.0f, 0.0f, 0.0f};
    ASSERT_TRUE(saves->RequestSave(request));
    EXPECT_TRUE(saves->IsSaving());
    // These four calls have happened by the time RequestSave returns, before any tick. The 5 is
    // the x of the capture vector given above, so the vector reaches the game with the request.
    EXPECT_EQ(game.TakeCalls(), (std::vector<std::string>{"icon", "prepare", "capture 5", "camera pause"}));

    // A second request leaves the running one as it is.
    CSaveSystem::SRequest second = request;
    // Both texts differ from the first request, one of them by being empty, so overwriting either
    // field of the running request would show.
    second.checkpoint = String("other");
    second.saveName = String();
    EXPECT_FALSE(saves->RequestSave(second));
    EXPECT_STREQ(saves->GetRequest().checkpoint.GetText(), "gate");
    EXPECT_STREQ(saves->GetRequest().saveName.GetText(), "quicksave");

    // Nothing runs before the tick releases the thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Saves().empty());
    ASSERT_TRUE(TickUntilDone());
    // The pause is cleared and the capture released by the time the save is done. The calls taken
    // earlier are gone from the record, so this list holds just what came after the request.
    EXPECT_EQ(game.TakeCalls(), (std::vector<std::string>{"clear pause", "release"}));
    EXPECT_EQ(game.sleeps.load(), 2) << "the capture came after two waits";

    // The suffix is built from the save's properties, separated by "x": difficulty 3, letter "b"
    // for the level "two", final 0, captured 1. With the base "quicksave" this gives
    // "save_quicksavex3xbx0x1.bin".
    const fs::path file = Profile() / "save_quicksavex3xbx0x1.bin";
    ASSERT_TRUE(fs::exists(file)) << ::testing::PrintToString(FilesBelow(Profile()));
    // An independent reader checks the container, so a mistake shared by the game's own zip writer
    // and reader cannot hide. The words after the file are the expected entry names.
    const SCommandRun python = RunCommand(Oracle("check '" + file.string() + "' file meta bindata bin screenshot"));
    EXPECT_EQ(python.status, 0) << python.output;
    // Not const, because the [] lookups below may insert an empty entry for a missing name.
    auto entries = Entries(file);
    EXPECT_EQ(entries["bin"], gameData);
    EXPECT_EQ(entries["bindata"], "42;");
    EXPECT_EQ(entries["screenshot"].size(), size_t(CSaveSystem::kCaptureBytes));
    const std::string meta = entries["meta"];
    for (const char* part : {"level=\"two\"", "checkpoint=\"gate\"", "difficulty=\"3\"", "area_initial=\"0\"",
                             "version=\"2.0\"", "timestamp=\""})
        EXPECT_NE(meta.find(part), std::string::npos) << part << " in " << meta;

    // A kind 2 save writes the profile as well as the game data, which is why the written count
    // below is 2 for one request.
    entries = Entries(Profile() / "profile.bin");
    EXPECT_EQ(entries["bin"], profileData);
    EXPECT_NE(entries["meta"].find("steam=\"0\""), std::string::npos) << entries["meta"];
    EXPECT_TRUE(fs::exists(Profile() / "profile.binb")) << "the profile made at creation is the backup";
    EXPECT_EQ(saves->GetSavesWritten(), 2u);

    // The icon stays more than 3 s of real time.
    saves->Tick();
    EXPECT_TRUE(game.TakeCalls().empty());
    game.now = 3.5f;
    saves->Tick();
    EXPECT_EQ(game.TakeCalls(), (std::vector<std::string>{"hide 7"}));
}

// A request made by a script of this frame's events meets the tick before
// its camera-only frame: the main thread still runs scripts this frame, so
// the thread waits for a tick after that frame.
TEST_F(SaveGameTest, TheThreadBeginsOnlyAfterTheCameraOnlyFrame)
{
    // Atomic because the callback counts on the saving thread while the test reads on the main
    // thread.
    std::atomic<int> saveWorldCalls{0};
    scriptedSaves.saveWorld = [&] {
        ++saveWorldCalls;
        // The length counts the characters without a terminator: "{ held = 1 }" is 12. The
        // callback returns false if either step is refused, which would fail the save.
        return saves->BeginData(0) && saves->AppendData("{ held = 1 }", 12);
    };
    CSaveSystem::SRequest request;
    request.kind = 0;
    // While this is set, a tick must not release the thread. Three ticks follow so that a thread
    // let go by a later tick would be caught too.
    game.cameraFramePending = true;
    ASSERT_TRUE(saves->RequestSave(request));
    for (int tick = 0; tick < 3; ++tick)
        saves->Tick();
    // Gives a thread released too early time to reach the callback; without the pause the zero
    // below could be read before it got there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(saveWorldCalls.load(), 0) << "the thread began before the camera-only frame";
    EXPECT_TRUE(saves->IsSaving());

    game.cameraFramePending = false;
    ASSERT_TRUE(TickUntilDone());
    EXPECT_EQ(saveWorldCalls.load(), 1);
    EXPECT_EQ(Saves().size(), 1u);
}

// Runs the same save with captures that come at once, late and never, and compares the waits made
// and the entries stored. A capture that never comes costs the screenshot, not the save.
TEST_F(SaveGameTest, TheCaptureWaitAndTheScreenshotEntry)
{
    struct SCase
    {
        int readyAfter;
        int sleeps;
        bool screenshot;
    };
    // At once, after 5 waits, never (20 waits of 100 ms, then no entry).
    for (const SCase row : {SCase{0, 0, true}, SCase{5, 5, true}, SCase{-1, 20, false}})
    {
        game.readyAfterSleeps = row.readyAfter;
        // The counter adds up over saves, so it starts at zero for each row.
        game.sleeps = 0;
        ASSERT_TRUE(Save(0, "wait"));
        EXPECT_EQ(game.sleeps.load(), row.sleeps);
        // The name ends in 1 even for the row whose capture never comes, so the three rows write
        // the same file. In the last row the missing screenshot therefore also shows that the
        // container of the row before was replaced, not added to.
        const auto entries = Entries(Profile() / "save_waitx3xbx0x1.bin");
        EXPECT_EQ(entries.count("screenshot"), row.screenshot ? 1u : 0u) << row.readyAfter;
        EXPECT_EQ(entries.count("bindata"), 1u);
    }
    // Without a store for states there is no "bindata".
    game.withStores = false;
    ASSERT_TRUE(Save(0, "nostate"));
    EXPECT_EQ(Entries(Profile() / "save_nostatex3xbx0x1.bin").count("bindata"), 0u);
}

// The callback fails after it has opened a set and appended half of its data. Nothing of that half
// may reach a file or the next save.
TEST_F(SaveGameTest, AFailedSaveWorldWritesNothingAndLeavesNoSetOpen)
{
    scriptedSaves.saveWorld = [this] {
        saves->BeginData(0);
        saves->AppendData("half", 4);
        return false;
    };
    // True here means that the request was accepted and ran to its end, not that anything was
    // written; the failure shows in the files.
    ASSERT_TRUE(Save(2));
    EXPECT_TRUE(Saves().empty());
    EXPECT_FALSE(saves->IsDataOpen());
    // Writes outside a set fail; the next save gathers afresh.
    EXPECT_FALSE(saves->AppendData("x", 1));
    scriptedSaves.saveWorld = [this] {
        // 19 is the length of the text without its terminator. BeginData succeeding here shows
        // that the failed save closed its set.
        return saves->BeginData(0) && saves->AppendData("{ where = \"later\" }", 19);
    };
    ASSERT_TRUE(Save(0, "later"));
    EXPECT_EQ(Saves().size(), 1u);
}

// Holds the saving thread inside its callback, with the set open, while the main thread tries to
// begin and append. Two flags make the meeting certain: "inside" tells the test that the set is
// open, "leave" lets the callback finish.
TEST_F(SaveGameTest, WritesFromOtherThreadsDuringASaveAreRefused)
{
    // The main thread's scripts while the save gathers: no set opens and
    // nothing joins the save's set.
    std::atomic<bool> inside{false};
    std::atomic<bool> leave{false};
    scriptedSaves.saveWorld = [&] {
        // The result is kept and returned later, so a refused BeginData fails the save instead of
        // being lost in the wait.
        const bool began = saves->BeginData(0);
        inside = true;
        while (!leave)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return began && saves->AppendData("{ where = \"x\" }", 15);
    };
    CSaveSystem::SRequest request;
    request.kind = 0;
    ASSERT_TRUE(saves->RequestSave(request));
    // The tick has to come before the wait below: the thread does not reach the callback until a
    // tick releases it, and the loop would not end.
    saves->Tick();
    while (!inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(saves->BeginData(1));
    EXPECT_FALSE(saves->AppendData("stray", 5));
    leave = true;
    ASSERT_TRUE(TickUntilDone());
    const std::set<std::string> written = Saves();
    ASSERT_EQ(written.size(), 1u);
    // The single element is certain after the assertion above. The content must equal the
    // callback's 15 characters exactly, with no "stray" before or after them.
    EXPECT_EQ(Entries(Profile() / *written.begin())["bin"], "{ where = \"x\" }");
}

// Filling the buffer exactly must not make it grow; one more byte must. The new capacity is the
// old one plus the length plus a million: 1000000 + 1 + 1000000 = 2000001, of which 1000001 are
// used.
TEST_F(SaveGameTest, TheDataBufferGrowsByTheLengthAndAMillion)
{
    ASSERT_TRUE(saves->BeginData(0));
    // One set can be open at a time, and a refused BeginData leaves the open one usable, as the
    // appends below show.
    EXPECT_FALSE(saves->BeginData(1));
    const std::string full(CSaveSystem::kDataBufferSize, 'a');
    ASSERT_TRUE(saves->AppendData(full.data(), full.size()));
    EXPECT_EQ(saves->GetDataCapacity(), 1000000u);
    ASSERT_TRUE(saves->AppendData("b", 1));
    EXPECT_EQ(saves->GetDataCapacity(), 2000001u);
    EXPECT_EQ(saves->GetDataUsed(), 1000001u);
}

// Saves a profile, then blocks one writing step at a time and compares both files byte for byte.
// The order the save keeps is what protects the player: the old profile is copied to the backup
// first, and only then is the new one put in its place.
TEST_F(SaveGameTest, ProfileRotationKeepsOneCompleteProfileThroughEveryFailure)
{
    const fs::path file = Profile() / "profile.bin";
    const fs::path backup = Profile() / "profile.binb";
    // The backup made at creation is removed, so the one found below can only come from the save
    // under test.
    fs::remove(backup);
    auto Bytes = [](const fs::path& path) { return ReadText(path); };
    const std::string first = Bytes(file);

    CSaveSystem::SRequest request;
    request.kind = 1;
    // An immediate request runs within the call, so the files can be compared right after it
    // without ticks.
    request.immediate = true;
    profileData = "{ name = \"two\" }";
    ASSERT_TRUE(saves->RequestSave(request));
    const std::string second = Bytes(file);
    EXPECT_EQ(Bytes(backup), first);
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(Profile() / "config.cfg"));

    // A failure at each step: the backup cannot be written, then the new
    // profile cannot. Either way a complete profile stays under a name.
    struct SCase
    {
        // The temporary name whose writing is blocked, then which of the two known contents each
        // file must hold afterwards.
        const char* blocked;
        const char* expectFile;
        const char* expectBackup;
    };
    profileData = "{ name = \"three\" }";
    // With the backup's temporary blocked, the save stops before it touches anything: "second"
    // stays the profile, "first" the backup. With the profile's temporary blocked, the backup has
    // already been replaced, so both files hold "second".
    for (const SCase row : {SCase{"profile.binb.part", "second", "first"}, SCase{"profile.bin.part", "second", "second"}})
    {
        // A folder with the temporary's name cannot be opened as a file for writing, and the "x"
        // inside keeps it from being removed as an empty folder would be.
        fs::create_directories(Profile() / row.blocked / "x");
        EXPECT_FALSE(saves->RequestSave(request)) << row.blocked;
        const auto expect = [&](const char* which) { return std::string(which) == "first" ? first : second; };
        EXPECT_EQ(Bytes(file), expect(row.expectFile)) << row.blocked;
        EXPECT_EQ(Bytes(backup), expect(row.expectBackup)) << row.blocked;
        fs::remove_all(Profile() / row.blocked);
        // The blocking folder is gone by now, so a ".part" found here would be one that the failed
        // save left behind.
        for (const std::string& name : FilesBelow(Profile()))
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    // With the way clear the same request succeeds: the third content becomes the profile and the
    // second stays as the backup, so the failures left no lasting state.
    ASSERT_TRUE(saves->RequestSave(request));
    EXPECT_EQ(Entries(file)["bin"], profileData);
    EXPECT_EQ(Bytes(backup), second);
}

// Without an earlier profile there is nothing to rotate, and a missing old file must not count as
// a failure.
TEST_F(SaveGameTest, AFirstProfileSaveWritesOnlyProfileBin)
{
    fs::remove(Profile() / "profile.bin");
    fs::remove(Profile() / "profile.binb");
    CSaveSystem::SRequest request;
    request.kind = 1;
    request.immediate = true;
    // A game set a script left open is not written as the profile; it is
    // dropped, and the next profile save writes.
    ASSERT_TRUE(saves->BeginData(0));
    EXPECT_FALSE(saves->RequestSave(request));
    EXPECT_FALSE(saves->IsDataOpen());
    // The refused save must not have written the open game set, or an empty profile, under the
    // profile's name.
    EXPECT_TRUE(FilesBelow(Profile()).count("profile.bin") == 0);
    ASSERT_TRUE(saves->RequestSave(request));
    EXPECT_TRUE(fs::exists(Profile() / "profile.bin"));
    EXPECT_FALSE(fs::exists(Profile() / "profile.binb"));
}

// A second threaded request is refused while a save runs, but an immediate one completes the
// running save first. Both results must be there afterwards, since neither may replace the other's
// data.
TEST_F(SaveGameTest, AnImmediateProfileSaveWaitsForARunningSave)
{
    CSaveSystem::SRequest threaded;
    threaded.kind = 0;
    ASSERT_TRUE(saves->RequestSave(threaded));
    // No tick has released the thread: the immediate save does, waits for
    // it, ends it and then writes.
    CSaveSystem::SRequest now;
    now.kind = 1;
    now.immediate = true;
    profileData = "{ name = \"now\" }";
    ASSERT_TRUE(saves->RequestSave(now));
    EXPECT_FALSE(saves->IsSaving());
    EXPECT_EQ(Saves().size(), 1u);
    EXPECT_EQ(Entries(Profile() / "profile.bin")["bin"], profileData);
}

// Covers two ways for a save to end without a file: a container too large for its buffer, and a
// profile folder that does not exist. Both must close the data set, or later saves and loads would
// be refused.
TEST_F(SaveGameTest, OversizedContainersAndMissingProfilesWriteNothing)
{
    // Noise that does not deflate: more than the 10 MiB buffer.
    gameData = NoiseText(CSaveSystem::kZipBufferSize + 1000);
    // Accepted and run to its end, as with a failing callback; that the container did not fit
    // shows in the empty folder.
    ASSERT_TRUE(Save(0, "big"));
    EXPECT_TRUE(Saves().empty());
    EXPECT_FALSE(saves->IsDataOpen());

    // Without an active profile: nothing at the root, nothing listed or
    // loaded or deleted.
    gameData = "{ where = \"gate\" }";
    ASSERT_TRUE(Save(0, "kept"));
    ASSERT_EQ(Saves().size(), 1u);
    const std::string kept = *Saves().begin();
    UseGame();
    saves->Start(String("local/none"));
    // The files under the whole root are compared, not just those of one profile, so a save
    // written to the wrong folder for want of a profile would be noticed.
    const std::set<std::string> before = FilesBelow(root);
    EXPECT_TRUE(saves->BeginData(0));
    // Gathering works without a profile; it is the finalizing that fails, and it still closes the
    // set.
    EXPECT_FALSE(saves->DataFinalize());
    EXPECT_FALSE(saves->IsDataOpen());
    EXPECT_EQ(FilesBelow(root), before);
    TDynArray<CSaveSystem::CSave> list;
    saves->ListSaves(list, false, 1);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(saves->GetSaveCount(false), 0);
    // The stem drops ".bin", as Load and DeleteSave take names without it. The save does exist
    // under the first profile, so a refusal here means that the profile is respected.
    const String name(fs::path(kept).stem().c_str());
    EXPECT_FALSE(saves->Load(name, true));
    EXPECT_FALSE(saves->DeleteSave(name));
}

// Takes the virtual SQBIN files through a round trip: the save stores them and removes them from
// the folder, the load creates them again, and DeleteTempSQBINFiles clears them together with the
// loaded store.
TEST_F(SaveGameTest, SqbinFilesAreCutStoredRemovedAndRestored)
{
    const String folder = saves->GetSavePath();
    const std::string big = NoiseText(40000, 3);
    files->CreateVirtualFile(folder + "\\SQBIN#0.sqbin", big.data(), uint32_t(big.size()));
    // Number 1 is left out on purpose: the gap must neither stop the files after it from being
    // stored nor produce an empty entry.
    files->CreateVirtualFile(folder + "\\SQBIN#2.sqbin", "two", 3);
    saves->SetSqbinIndex(2);
    ASSERT_TRUE(Save(0, "files"));
    // The save resets the index to -1; the load below brings back 2.
    EXPECT_EQ(saves->GetSqbinIndex(), -1);
    EXPECT_FALSE(files->FileExists(folder + "\\SQBIN#0.sqbin"));
    const fs::path file = Profile() / "save_filesx3xbx0x1.bin";
    auto entries = Entries(file);
    // Content past kSqbinCap is cut off when saving. On loading, an entry over the cap is refused
    // instead, so the cut is what keeps such a save loadable.
    EXPECT_EQ(entries["SQBIN#0.sqbin"], big.substr(0, CSaveSystem::kSqbinCap));
    EXPECT_EQ(entries["SQBIN#2.sqbin"], "two");
    EXPECT_EQ(entries.count("SQBIN#1.sqbin"), 0u);

    ASSERT_TRUE(saves->Load(String("save_filesx3xbx0x1"), false));
    EXPECT_EQ(saves->GetSqbinIndex(), 2);
    EXPECT_EQ(files->ReadTextFile(folder + "\\SQBIN#2.sqbin"), String("two"));
    ASSERT_NE(saves->GetLoadReader(), nullptr);
    // 42 is the agent in the "bindata" that the fixture's saves store, so finding it shows that
    // the reader holds the loaded states.
    EXPECT_TRUE(saves->GetLoadReader()->LoadAgent(42));
    // Until the reader is released no other load is accepted. For this reason the tests that load
    // in a loop release it after each turn.
    EXPECT_FALSE(saves->Load(String("save_filesx3xbx0x1"), false)) << "a loaded store is still held";
    saves->DeleteTempSQBINFiles();
    EXPECT_FALSE(files->FileExists(folder + "\\SQBIN#2.sqbin"));
    EXPECT_EQ(saves->GetLoadReader(), nullptr);
}

// Writes one container per row and compares both the result and the script calls made on the way.
// The calls show how far a load got: "meta" is judged first, then the difficulty is set, then
// "bin" is read and handed to LoadWorld.
TEST_F(SaveGameTest, LoadChecksMetaAndHandsTheDataToLoadWorld)
{
    const std::string data = "{ where = \"here\" }";
    struct SCase
    {
        const char* name;
        std::string meta;
        std::string bin;
        bool loads;
        // The expected calls in order, joined by "|"; empty when the load must stop before it
        // reaches the scripts.
        const char* calls;
    };
    // The version is compared over its own length with "2.0": "2" matches the first character and
    // passes, "2.00" is longer and "2.1" differs in its third character. A set area_initial or
    // final_save flag lets another version pass. Without "meta" the load goes on, but no
    // difficulty is set even though it was asked for.
    const SCase cases[] = {
        {"version 2.0", Meta("version=\"2.0\" difficulty=\"2\""), data, true, "SetDifficulty 2|LoadWorld here false"},
        {"version 2", Meta("version=\"2\""), data, true, "SetDifficulty 0|LoadWorld here false"},
        {"version 2.00", Meta("version=\"2.00\""), data, false, ""},
        {"version 2.1", Meta("version=\"2.1\""), data, false, ""},
        {"area-initial 9.9", Meta("version=\"9.9\" area_initial=\"1\""), data, true,
         "SetDifficulty 0|LoadWorld here true"},
        {"final 9.9", Meta("version=\"9.9\" final_save=\"1\""), data, true, "SetDifficulty 0|LoadWorld here false"},
        // Saves of earlier builds wrote the flags as words.
        {"area-initial 9.9, as a word", Meta("version=\"9.9\" area_initial=\"true\""), data, true,
         "SetDifficulty 0|LoadWorld here true"},
        {"final 9.9, as a word", Meta("version=\"9.9\" final_save=\"true\""), data, true,
         "SetDifficulty 0|LoadWorld here false"},
        {"flags clear 9.9", Meta("version=\"9.9\" area_initial=\"0\" final_save=\"0\""), data, false, ""},
        {"no meta", "", data, true, "LoadWorld here false"},
        {"bad XML", "<meta version=", data, false, ""},
        {"no bin", Meta("version=\"2.0\""), "", false, "SetDifficulty 0"},
        {"BIN alone is text", Meta("version=\"2.0\""), "BIN", false, "SetDifficulty 0"},
        {"LoadWorld refuses", Meta("version=\"2.0\""), "{ where = \"no\", ok = false }", false,
         "SetDifficulty 0|LoadWorld no false"},
        {"code is not data", Meta("version=\"2.0\""), "{ where = ::Mark() }", false, "SetDifficulty 0"},
    };
    for (const SCase& row : cases)
    {
        WriteSave("save_case", row.meta, row.bin);
        // Drops the calls recorded earlier, so that the comparison sees this row's load alone.
        TakeCalls();
        EXPECT_EQ(saves->Load(String("save_case"), true), row.loads) << row.name;
        std::string calls;
        for (const std::string& call : TakeCalls())
            calls += (calls.empty() ? "" : "|") + call;
        EXPECT_EQ(calls, row.calls) << row.name;
        // A reader still held would make the next row's load fail for the wrong reason.
        saves->ReleaseLoadReader();
    }
    // "bin" is read as data. Had the row with ::Mark() been run as a script, the mark would show
    // here.
    EXPECT_FALSE(CodeRan());

    // The difficulty only when asked; a set being gathered blocks a load.
    WriteSave("save_case", Meta("version=\"2.0\" difficulty=\"4\""), data);
    TakeCalls();
    EXPECT_TRUE(saves->Load(String("save_case"), false));
    // The file says difficulty 4, but the second argument is false, so LoadWorld is the one call
    // made.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"LoadWorld here false"}));
    ASSERT_TRUE(saves->BeginData(0));
    EXPECT_FALSE(saves->Load(String("save_case"), true));
    EXPECT_TRUE(TakeCalls().empty());
}

// An SQBIN entry over the cap refuses the whole save. An entry whose name merely resembles an
// SQBIN name is passed over, and the save still loads.
TEST_F(SaveGameTest, DamagedAndOversizedEntriesRefuseTheWholeSave)
{
    const std::string data = "{ where = \"here\" }";
    const std::string meta = Meta("version=\"2.0\"");
    struct SCase
    {
        const char* name;
        ZipEntries more;
        bool loads;
    };
    // The first two rows lie one byte apart, at kSqbinCap + 1 and kSqbinCap, to fix the limit as
    // inclusive.
    const SCase cases[] = {
        {"sqbin over the cap", {{"SQBIN#0.sqbin", std::string(CSaveSystem::kSqbinCap + 1, 's')}}, false},
        {"sqbin at the cap", {{"SQBIN#0.sqbin", std::string(CSaveSystem::kSqbinCap, 's')}}, true},
        {"path in a sqbin name", {{"../SQBIN#0.sqbin", "x"}}, true},
        {"sqbin name with more", {{"SQBIN#0.sqbin.exe", "x"}}, true},
    };
    for (const SCase& row : cases)
    {
        WriteSave("save_entries", meta, data, row.more);
        EXPECT_EQ(saves->Load(String("save_entries"), false), row.loads) << row.name;
        // Clears both the restored files and the reader; either would carry over into the next
        // row.
        saves->DeleteTempSQBINFiles();
    }
    // Passed over means not created either: no file may appear outside the save folder.
    EXPECT_FALSE(files->FileExists(saves->GetSavePath() + "\\..\\SQBIN#0.sqbin"));

    // A damaged "meta" (its CRC no longer holds): refused, not listed.
    std::vector<uint8_t> bytes = WriteZip({{"meta", meta}, {"bin", data}});
    // A zip's local header takes 30 bytes and the name "meta" 4 more, so byte 40 lies past them in
    // the first entry's content, and the checksum stored for it no longer fits.
    bytes[40] ^= 0xFF;
    WriteText(Profile() / "save_broken.bin", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(saves->Load(String("save_broken"), false));
    EXPECT_FALSE(saves->Load(String("save_missing"), false));
    EXPECT_FALSE(saves->Load(String("profile"), false)) << "only save files";
}

// Covers how a save gets its name and how a name is read back: the hashed base, the level letters
// in both directions, and the short and full forms of a quick save.
TEST_F(SaveGameTest, NamesLettersAndTheQuickSaveForms)
{
    // The base name against Python's hashlib.
    ASSERT_TRUE(saves->BeginData(0));
    saves->SetMetaValue(String("level"), String("two"));
    saves->SetMetaValue(String("checkpoint"), String("gate"));
    saves->SetMetaValue(String("difficulty"), String("3"));
    // The backslashes are halved three times, by C++, the shell and Python: eight in the source
    // become one in the hashed text, which is two\gate\3. The first 16 hex digits of its MD5 are
    // the base name.
    const SCommandRun md5 = RunCommand("python3 -c \"import hashlib; print(hashlib.md5(b'two\\\\\\\\gate\\\\\\\\3')"
                                       ".hexdigest()[:16], end='')\"");
    ASSERT_EQ(md5.status, 0) << md5.output;
    EXPECT_EQ(std::string(saves->MakeSaveName().GetText()), md5.output);
    // An empty part leaves the base empty: the file is "save_" + suffix.
    saves->SetMetaValue(String("checkpoint"), String());
    EXPECT_STREQ(saves->MakeSaveName().GetText(), "");
    EXPECT_TRUE(saves->DataFinalize());
    // With an empty base the name goes straight from "save_" to the suffix. The last part is 0, as
    // this set was finalized without a capture.
    EXPECT_TRUE(fs::exists(Profile() / "save_x3xbx0x0.bin"));
    // Removed because the exact set of saves is compared further down.
    fs::remove(Profile() / "save_x3xbx0x0.bin");

    struct SLetter
    {
        const char* level;
        const char* letter;
    };
    // The level's position in the list picks the letter: "one" gives "a", "two" gives "b". A level
    // that is not listed gets "z".
    for (const SLetter row : {SLetter{"one", "a"}, SLetter{"two", "b"}, SLetter{"three", "z"}})
        EXPECT_STREQ(saves->LevelToLetter(String(row.level)).GetText(), row.letter) << row.level;
    // Besides "z", a letter past the end of the list and an empty one also give "unknown".
    for (const SLetter row : {SLetter{"unknown", "z"}, SLetter{"two", "b"}, SLetter{"unknown", "c"},
                              SLetter{"unknown", ""}})
        EXPECT_STREQ(saves->LetterToLevel(String(row.letter)).GetText(), row.level) << row.letter;
    // Past "y" the letters go on above "z", which stays the unknown level's,
    // while they are printable; each reads back as its level.
    TDynArray<String> many;
    // 31 levels reach past both borders. Indexes 0 to 24 take "a" to "y"; index 25 would be "z"
    // and takes the next character, "{", instead. Index 28 takes "~", the last printable one, and
    // indexes 29 and 30 fall back to "z".
    for (int i = 0; i < 31; ++i)
        many.PushBack(String::Format("level%d", i));
    saves->SetLevels(many);
    for (const SLetter row : {SLetter{"level0", "a"}, SLetter{"level24", "y"}, SLetter{"level25", "{"},
                              SLetter{"level26", "|"}, SLetter{"level28", "~"}, SLetter{"level29", "z"},
                              SLetter{"level30", "z"}})
    {
        EXPECT_STREQ(saves->LevelToLetter(String(row.level)).GetText(), row.letter) << row.level;
        // A level that got "z" cannot be read back, since that letter stands for the unknown
        // level.
        if (std::string(row.letter) != "z")
            EXPECT_STREQ(saves->LetterToLevel(String(row.letter)).GetText(), row.level) << row.letter;
    }
    EXPECT_STREQ(saves->LetterToLevel(String("z")).GetText(), "unknown");
    // This is the character after "~", where index 29 would have landed; it must not be accepted
    // as that level's letter.
    EXPECT_STREQ(saves->LetterToLevel(String("\x7f")).GetText(), "unknown");

    // The quick save keeps its suffix; both quick-load forms load it.
    TDynArray<String> levels;
    levels.PushBack(String("one"));
    levels.PushBack(String("two"));
    saves->SetLevels(levels);
    // The long list is replaced by the two levels first, so that "two" has the letter "b" again.
    // The second save gives no name and so takes the hash computed above as its base.
    ASSERT_TRUE(Save(2, "quicksave"));
    ASSERT_TRUE(Save(2));
    EXPECT_EQ(Saves(), (std::set<std::string>{"save_quicksavex3xbx0x1.bin", "save_" + md5.output + "x3xbx0x1.bin"}));
    for (const char* name : {"save_quicksave", "save_quicksavex3xbx0x1"})
    {
        TakeCalls();
        EXPECT_TRUE(saves->Load(String(name), true)) << name;
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetDifficulty 3", "LoadWorld gate false"})) << name;
        saves->ReleaseLoadReader();
    }
    // "save_quick" is the beginning of an existing file's name, but what follows is "save", not
    // the "x" of a suffix.
    EXPECT_FALSE(saves->Load(String("save_quick"), true)) << "a prefix must end at the suffix";
}

// A save's properties can be read from its file name alone, which is what remains when its "meta"
// is missing or unreadable. The name is split at "x" and the parts are taken by position.
TEST_F(SaveGameTest, AFileNameAloneGivesASaveOfAListedLevel)
{
    TDynArray<String> levels;
    levels.PushBack(String("one"));
    levels.PushBack(String("two"));
    saves->SetLevels(levels);
    // Numbers count from 1, so that "0" is free for a level that is not listed.
    for (const auto& [level, number] : {std::pair{"one", "1"}, std::pair{"two", "2"}, std::pair{"three", "0"}})
        EXPECT_STREQ(saves->LevelToNumber(String(level)).GetText(), number) << level;
    TDynArray<CSaveSystem::CSave> none;
    // Listing an empty profile first sets the cached counts to zero, so that the counts at the end
    // come from the names parsed here.
    saves->ListSaves(none, false, 0);
    struct SName
    {
        const char* name;
        bool finalList;
        const char* listed; // "" when skipped or of the other list
    };
    // Split at "x", a good name has five parts, or four when the captured part is missing, which
    // then counts as 0. "abcx3xb" has three. "axbx3xbx0x0" has six, because a base that itself
    // contains "x" shifts the parts.
    const SName names[] = {
        {"abcx3xbx0x1", false, "save_abcx3xbx0x1 two 3 final 0 captured 1"},
        {"abcx2xax1", true, "save_abcx2xax1 one 2 final 1 captured 0"},
        {"abcx2xax1", false, ""},   // counted, but in the final list
        {"profile", false, ""},     // the profile's own file
        {"abcx3xzx0x0", false, ""}, // no listed level
        {"abcx3xcx0x0", false, ""}, // a letter past the list
        {"abcx3xb", false, ""},     // too few parts
        {"axbx3xbx0x0", false, ""}, // too many
    };
    for (const SName& row : names)
    {
        SCOPED_TRACE(row.name);
        TDynArray<CSaveSystem::CSave> out;
        // Names are passed without "save_" and ".bin"; the prefix is back in the entry's fileName.
        saves->ParseSaveFileName(String(row.name), out, row.finalList, true);
        std::string listed;
        // A name carries no time, so an entry with a time stamp would add " stamped" and fail the
        // comparison.
        for (const CSaveSystem::CSave& save : out)
            listed = std::string(save.fileName.GetText()) + " " + save.level.GetText() + " " +
                     std::to_string(save.difficulty) + " final " + std::to_string(save.finalSave) + " captured " +
                     std::to_string(save.captured) + (save.timeStamp == 0 ? "" : " stamped");
        EXPECT_EQ(listed, row.listed);
        EXPECT_LE(out.Count(), 1u);
    }
    // Without fill a name is only counted.
    TDynArray<CSaveSystem::CSave> out;
    saves->ParseSaveFileName(String("defx1xax0"), out, false, false);
    EXPECT_EQ(out.Count(), 0u);
    // A name is counted by its own final part, whichever list was asked for. "abcx2xax1" was
    // parsed once for each list and so counts twice as final, though it was listed once.
    EXPECT_EQ(saves->GetSaveCount(false), 2) << "abcx3xbx0x1 and defx1xax0";
    EXPECT_EQ(saves->GetSaveCount(true), 2) << "abcx2xax1, twice";
}

// Mixes good saves, final saves, unreadable files and files that are no saves in one folder, then
// goes through the listing modes: 0 counts, 1 lists, 2 also creates the screenshots as virtual
// files.
TEST_F(SaveGameTest, ListingCountsOrdersAndMakesScreenshots)
{
    const std::string data = "{ where = \"w\" }";
    // The level is written "One" here and expected as "one" below: the listing lowers its case.
    WriteSave("save_old", Meta("version=\"2.0\" level=\"One\" difficulty=\"1\" timestamp=\"100\""), data,
              {{"screenshot", "old picture"}});
    WriteSave("save_new", Meta("version=\"2.0\" level=\"two\" difficulty=\"2\" timestamp=\"4102444800\""), data);
    WriteSave("save_final", Meta("final_save=\"1\" level=\"two\" timestamp=\"50\""), data);
    WriteSave("save_initial", Meta("area_initial=\"1\" timestamp=\"70\""), data);
    // An earlier build's final save, its flag a word.
    WriteSave("save_final_word", Meta("final_save=\"true\" level=\"two\" timestamp=\"40\""), data);
    // Loads (the load reads the version over its own length): listed.
    WriteSave("save_v2", Meta("version=\"2\" timestamp=\"60\""), data);
    WriteText(Profile() / "save_junk.bin", "not a zip");
    WriteText(Profile() / "save_old.bin.part", "a temporary");
    WriteText(Profile() / "other.bin", "not a save name");
    WriteText(Profile() / "save_empty.bin", "");
    // Made before the first listing, because an unreadable file is reported just once.
    CRecordingMessageSink messages;

    // The junk and the empty file cannot be loaded: listed as damaged, at
    // their files' time, but not counted as saves to resume.
    TDynArray<CSaveSystem::CSave> list;
    saves->ListSaves(list, false, 0);
    EXPECT_EQ(list.Count(), 0u) << "mode 0 counts only";
    // These are save_old, save_new, save_initial and save_v2. The listed count adds the two
    // damaged files and gives 6; the two final saves are counted apart.
    EXPECT_EQ(saves->GetSaveCount(false), 4);
    EXPECT_EQ(saves->GetListedSaveCount(false), 6);
    EXPECT_EQ(saves->GetSaveCount(true), 2);

    saves->ListSaves(list, false, 2);
    // What cannot be read is said once with its file and why, however often
    // the saves are listed.
    EXPECT_EQ(messages.lines.size(), 2u) << ::testing::PrintToString(messages.lines);
    for (const char* said : {"save_junk.bin\" is not used: ", "save_empty.bin\" is not used: the file is empty"})
        EXPECT_EQ(messages.Count(said), 1u) << said << " in " << ::testing::PrintToString(messages.lines);
    ASSERT_EQ(list.Count(), 6u);
    // The damaged entries carry the time of this run and would sort among the others, so they are
    // checked and removed before the fixed order is compared.
    for (const char* damaged : {"save_empty", "save_junk"})
        for (uint32_t i = 0; i < list.Count(); ++i)
            if (std::strcmp(list[i].fileName.GetText(), damaged) == 0)
            {
                EXPECT_TRUE(list[i].damaged) << damaged;
                // 1600000000 lies in September 2020, so a file written now is later. A missing
                // time would be 0 and fail.
                EXPECT_GT(list[i].timeStamp, 1600000000) << "the file's own time";
                list.RemoveAt(i);
                // The removal shifts the indexes, so the search ends here.
                break;
            }
    ASSERT_EQ(list.Count(), 4u);
    // 4102444800 is in 2100: a 64-bit time stamp sorts it newest.
    const char* const order[] = {"save_new", "save_old", "save_initial", "save_v2"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(list[i].fileName.GetText(), order[i]);
        EXPECT_FALSE(list[i].damaged) << order[i];
    }
    // The value does not fit a signed 32-bit number: it would wrap to -192522496 and sort last.
    EXPECT_EQ(list[0].timeStamp, 4102444800LL);
    EXPECT_STREQ(list[1].level.GetText(), "one");
    EXPECT_EQ(list[1].difficulty, 1);
    // The picture is stored under the save's name without an ending. save_new has no screenshot
    // entry, so no file is created for it.
    EXPECT_EQ(files->ReadTextFile(String("save_old")), String("old picture"));
    EXPECT_FALSE(files->FileExists(String("save_new")));
    saves->ReleaseSaveScreenshots();
    EXPECT_FALSE(files->FileExists(String("save_old")));

    saves->ListSaves(list, true, 1);
    // The list came in with four entries, so a count of 2 shows that ListSaves empties it before
    // filling it.
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_TRUE(list[0].finalSave);
    EXPECT_TRUE(list[1].finalSave);

    // The counts are cached until a save or a deletion.
    WriteSave("save_more", Meta("version=\"2.0\" timestamp=\"1\""), data);
    // The new file is not counted yet, because nothing went through the save system. The deletion
    // then forces a recount, which gives 4 again as save_more is gone.
    EXPECT_EQ(saves->GetSaveCount(false), 4);
    EXPECT_TRUE(saves->DeleteSave(String("save_more")));
    EXPECT_FALSE(saves->DeleteSave(String("save_more")));
    EXPECT_EQ(saves->GetSaveCount(false), 4);
    EXPECT_TRUE(saves->HasSaves());

    // Only damaged saves: the load page shows them, but none resumes.
    for (const char* name : {"save_old", "save_new", "save_initial", "save_v2", "save_final", "save_final_word"})
        ASSERT_TRUE(saves->DeleteSave(String(name))) << name;
    // Two damaged files remain. Both this and the listed count matter to a menu: one decides
    // whether there is something to resume, the other whether there is something to show.
    EXPECT_FALSE(saves->HasSaves());
    EXPECT_EQ(saves->GetListedSaveCount(false), 2);
    EXPECT_EQ(saves->GetListedSaveCount(true), 0);
}

// The listing judges a save as the load does: a save is listed as damaged
// exactly when its load refuses the container ("meta", the "bin" entry),
// and a save without "meta", which loads, is listed from its name. (What
// the scripts make of the save's data is known only by loading it.)
TEST_F(SaveGameTest, ASaveIsListedDamagedExactlyWhenItsLoadRefusesIt)
{
    const std::string data = "{ where = \"w\" }";
    struct SCase
    {
        const char* name;
        std::string meta;
        std::string bin;
        bool loads;
    };
    // Well-formed and of the right version, so that its length is the one reason to refuse it: the
    // padding alone fills kLoadMetaCap, and the markup takes it over.
    std::string tooLong = "<meta version=\"2.0\" pad=\"" + std::string(CSaveSystem::kLoadMetaCap, 'p') + "\"/>";
    const SCase cases[] = {
        {"save_v20x1xax0x1", Meta("version=\"2.0\" level=\"one\" difficulty=\"1\" timestamp=\"10\""), data, true},
        {"save_v2x1xax0x1", Meta("version=\"2\" level=\"one\" timestamp=\"11\""), data, true},
        {"save_noversionx1xax0x1", Meta("level=\"one\" timestamp=\"12\""), data, true},
        {"save_v200x1xax0x1", Meta("version=\"2.00\" level=\"one\" timestamp=\"13\""), data, false},
        {"save_v21x1xax0x1", Meta("version=\"2.1\" level=\"one\" timestamp=\"14\""), data, false},
        {"save_initial99x1xax0x1", Meta("version=\"9.9\" area_initial=\"true\" level=\"one\""), data, true},
        {"save_badxmlx1xax0x1", "<meta version=", data, false},
        {"save_longmetax1xax0x1", tooLong, data, false},
        {"save_nometax3xbx0x1", "", data, true},
        {"save_nobinx1xax0x1", Meta("version=\"2.0\" level=\"one\""), "", false},
    };
    for (const SCase& row : cases)
        WriteSave(row.name, row.meta, row.bin);
    TDynArray<CSaveSystem::CSave> list;
    saves->ListSaves(list, false, 1);
    // None of the rows is a final save, so one listing must hold them all.
    ASSERT_EQ(list.Count(), std::size(cases));
    int32_t loadable = 0;
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        loadable += row.loads ? 1 : 0;
        const CSaveSystem::CSave* listed = nullptr;
        // Keeps the matching entry and stays null when there is none, which the assertion below
        // turns into a readable failure.
        for (const CSaveSystem::CSave& save : list)
            listed = save.fileName == String(row.name) ? &save : listed;
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->damaged, !row.loads) << listed->problem.GetText();
        EXPECT_EQ(listed->problem.IsEmpty(), row.loads);
        // The same row is judged by the listing and by a real load, so a rule changed in one place
        // and not the other fails here.
        EXPECT_EQ(saves->Load(String(row.name), false), row.loads) << saves->GetLoadProblem().GetText();
        saves->ReleaseLoadReader();
    }
    // Five of the ten rows load; the damaged ones are listed but not counted.
    EXPECT_EQ(saves->GetSaveCount(false), loadable);
    // The save without "meta" as its name tells it: difficulty 3, the
    // second level, captured, at its file's time.
    for (const CSaveSystem::CSave& save : list)
        if (save.fileName == String("save_nometax3xbx0x1"))
        {
            EXPECT_EQ(save.difficulty, 3);
            EXPECT_STREQ(save.level.GetText(), "two");
            EXPECT_TRUE(save.captured);
            EXPECT_GT(save.timeStamp, 1600000000);
        }

    // Resuming takes the newest that loads and never tries a damaged one.
    fs::remove_all(Profile());
    WriteSave("save_oldx0xax0x0", Meta("version=\"2.0\" timestamp=\"10\""), "{ where = \"older\" }");
    // Unreadable, so it is dated by its file, long after the stamp 10 of the other. By time alone
    // it would be tried first.
    WriteText(Profile() / "save_newx0xax0x0.bin", "broken");
    TakeCalls();
    CRecordingMessageSink sink;
    EXPECT_TRUE(saves->LoadNewestSave());
    // The calls belong to the older save alone.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetDifficulty 0", "LoadWorld older false"}));
    EXPECT_EQ(sink.Count("save_newx0xax0x0.bin"), 1u) << "said once, by the listing";
    saves->ReleaseLoadReader();
}

// Damages containers in several ways and follows what the player learns: what the listing shows,
// what is reported once, and what GetLoadProblem keeps after a failed choice.
TEST_F(SaveGameTest, DamagedSavesAreListedSaidOnceAndTheirLoadSaysWhy)
{
    CRecordingMessageSink sink;
    const std::string data = "{ where = \"w\" }";
    const std::vector<uint8_t> whole = WriteZip({{"meta", Meta("version=\"2.0\" level=\"two\" timestamp=\"5\"")},
                                                 {"bin", data}});
    struct SCase
    {
        const char* file;
        std::string bytes;
        const char* why;
    };
    std::string flipped(whole.begin(), whole.end());
    flipped[40] = char(flipped[40] ^ 0xFF);
    const SCase cases[] = {
        {"save_cutx2xbx0x1", std::string(whole.begin(), whole.begin() + long(whole.size() / 2)), ""},
        {"save_garbagex1xax0x0", std::string(whole.size(), 'g'), ""},
        {"save_emptyx0xbx1x0", std::string(), "the file is empty"},
        {"save_flippedx3xbx0x0", flipped, "meta"},
    };
    for (const SCase& row : cases)
        WriteText(Profile() / (std::string(row.file) + ".bin"), row.bytes);
    WriteSave("save_oldx2xbx0x0", Meta("version=\"1.0\" level=\"two\" timestamp=\"5\""), data);

    // The second pass repeats the first so that a message said again would raise the counts below.
    for (int listing = 0; listing < 2; ++listing)
    {
        TDynArray<CSaveSystem::CSave> list;
        saves->ListSaves(list, false, 1);
        std::map<std::string, CSaveSystem::CSave> byName;
        for (const CSaveSystem::CSave& save : list)
            byName[save.fileName.GetText()] = save;
        // The final one lists in the other list; the rest here, damaged,
        // with what their names tell.
        EXPECT_EQ(list.Count(), 4u);
        ASSERT_EQ(byName.count("save_cutx2xbx0x1"), 1u);
        const CSaveSystem::CSave& cut = byName["save_cutx2xbx0x1"];
        EXPECT_TRUE(cut.damaged);
        EXPECT_EQ(cut.difficulty, 2);
        EXPECT_STREQ(cut.level.GetText(), "two");
        EXPECT_TRUE(cut.captured);
        EXPECT_GT(cut.timeStamp, 1600000000) << "the file's own time";
        EXPECT_STREQ(byName["save_garbagex1xax0x0"].level.GetText(), "one");
        // This container reads well and is refused for its version alone, and the problem text
        // names that version.
        EXPECT_NE(std::string(byName["save_oldx2xbx0x0"].problem.GetText()).find("version \"1.0\""),
                  std::string::npos);
        EXPECT_EQ(saves->GetSaveCount(false), 0) << "none of them loads";
        EXPECT_EQ(saves->GetListedSaveCount(true), 1);
    }
    // Each file said once, with its name, over both listings.
    for (const SCase& row : cases)
    {
        EXPECT_EQ(sink.Count(row.file), 1u) << row.file << ::testing::PrintToString(sink.lines);
        EXPECT_EQ(sink.Count(std::string(row.file) + ".bin\" is not used: "), 1u) << row.file;
        // An empty text is found in every line, so for those rows the expected count is the number
        // of lines.
        EXPECT_EQ(sink.Count(row.why), row.why[0] == '\0' ? sink.lines.size() : 1u) << row.file;
    }

    // Choosing one: not loaded, the file and why kept for the player.
    TakeCalls();
    EXPECT_FALSE(saves->Load(String("save_cutx2xbx0x1"), false));
    EXPECT_STREQ(saves->GetLoadProblemFile().GetText(), "save_cutx2xbx0x1.bin");
    EXPECT_FALSE(saves->GetLoadProblem().IsEmpty());
    // The load fails for the reason already reported by the listing. It keeps the problem for the
    // player but does not add a second line.
    EXPECT_EQ(sink.Count("save_cutx2xbx0x1"), 1u) << "said once in the run";
    // A container that reads but whose data the game refuses names its
    // file too.
    WriteSave("save_refusedx0xbx0x0", Meta("version=\"2.0\" level=\"two\" timestamp=\"9\""),
              "{ where = \"r\", ok = false }");
    EXPECT_FALSE(saves->Load(String("save_refusedx0xbx0x0"), false));
    EXPECT_EQ(sink.Count("save_refusedx0xbx0x0.bin\" is not used: the game refused its script data"), 1u)
        << ::testing::PrintToString(sink.lines);
    // The base name of a listed damaged save finds it: the quick save's
    // form says why, not just that it failed.
    WriteText(Profile() / "save_quicksavex0xbx0x0.bin", "broken");
    EXPECT_FALSE(saves->Load(String("save_quicksave"), false));
    EXPECT_STREQ(saves->GetLoadProblemFile().GetText(), "save_quicksavex0xbx0x0.bin");
    EXPECT_FALSE(saves->Load(String("save_nothing"), false));
    EXPECT_EQ(sink.Count("no save of that name exists"), 1u);
    // A load that works forgets the last problem.
    WriteSave("save_goodx0xbx0x0", Meta("version=\"2.0\" level=\"two\" timestamp=\"9\""), data);
    EXPECT_TRUE(saves->Load(String("save_goodx0xbx0x0"), false));
    EXPECT_TRUE(saves->GetLoadProblem().IsEmpty());
    saves->ReleaseLoadReader();
}

// Breaks the profile folder and follows the failure: one line with the system's reason, a code
// that can be taken once, and the ring that stays until it is taken.
TEST_F(SaveGameTest, AFileThatCannotBeWrittenIsSaidWithItsReasonAndKeptForThePlayerWhoseRingGoes)
{
    CRecordingMessageSink sink;
    // A file where the profile folder would take the save: every write
    // into it fails ("Not a directory"), as a read-only or lost folder's.
    CSaveSystem::SRequest request;
    request.kind = 2;
    request.checkpoint = String("gate");
    fs::remove_all(Profile());
    WriteText(Profile(), "in the way");
    EXPECT_EQ(saves->TakeWriteFailure(), 0);
    ASSERT_TRUE(saves->RequestSave(request));
    ASSERT_TRUE(TickUntilDone());
    EXPECT_EQ(saves->GetSavesWritten(), 0u);
    // A kind 2 save has two containers to write, yet one line appears, and it names the profile.
    ASSERT_EQ(sink.lines.size(), 1u) << ::testing::PrintToString(sink.lines);
    const std::string& line = sink.lines[0];
    EXPECT_NE(line.find("Could not write \"" + (Profile() / "profile.bin").string()), std::string::npos) << line;
    EXPECT_NE(line.find(std::strerror(ENOTDIR)), std::string::npos) << line;
    // The ring of the failed save stays until the failure is taken to be
    // told, then goes at once, once.
    game.TakeCalls();
    // The clock has not moved since the save began, so this tick is within the icon's 3 s and
    // hides nothing.
    saves->Tick();
    EXPECT_TRUE(game.TakeCalls().empty());
    EXPECT_EQ(saves->TakeWriteFailure(), CSaveSystem::kSaveWriteFailed);
    EXPECT_EQ(game.TakeCalls(), (std::vector<std::string>{"hide 7"}));
    EXPECT_EQ(saves->TakeWriteFailure(), 0) << "taken once";
    // Past the icon's usual time: the ring hidden by TakeWriteFailure must not be hidden a second
    // time by the tick.
    game.now = 3.5f;
    saves->Tick();
    EXPECT_TRUE(game.TakeCalls().empty()) << "no ring left to hide";

    EXPECT_FALSE(saves->SaveConfigAndBinds(String()));
    // Settings have a code of their own, so the player can be told which of the two was not
    // written.
    EXPECT_EQ(saves->TakeWriteFailure(), CSaveSystem::kSettingsWriteFailed);
    EXPECT_EQ(sink.Count("config.cfg"), 1u);
    fs::remove(Profile());
}

// Lets a larger save fail partway through its writing and compares the earlier file byte for byte.
TEST_F(SaveGameTest, AFullDiskLeavesTheLastSaveWholeAndSaysSo)
{
    // A file-size limit as a full disk: writes past it fail ("File too
    // large") while the smaller files go through.
    WriteSave("save_quicksavex3xbx0x0", Meta("version=\"2.0\" level=\"two\" timestamp=\"9\""), "{ where = \"w\" }");
    const std::string before = ReadText(Profile() / "save_quicksavex3xbx0x0.bin");
    CRecordingMessageSink sink;
    // The run of "n" deflates well, the noise does not, so the container stays above the limit of
    // 100000 bytes set below.
    gameData = std::string(300000, 'n') + NoiseText(300000);
    CSaveSystem::SRequest request;
    request.kind = 0;
    request.checkpoint = String("gate");
    request.saveName = String("quicksave");
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit previous = limit;
    // Lowers just the soft limit. The hard one stays, which is what allows the process to raise
    // the soft one again afterwards.
    limit.rlim_cur = 100000;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG, an error that the save can report.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The results are kept and asserted after the limit and the handler are restored. A failed
    // ASSERT returns from the test at once and would leave both in force for the tests that
    // follow.
    const bool requested = saves->RequestSave(request);
    const bool done = TickUntilDone();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    ASSERT_TRUE(requested && done);
    EXPECT_EQ(ReadText(Profile() / "save_quicksavex3xbx0x0.bin"), before) << "the last save stays whole";
    EXPECT_EQ(sink.Count(std::strerror(EFBIG)), 1u) << ::testing::PrintToString(sink.lines);
    EXPECT_EQ(saves->TakeWriteFailure(), CSaveSystem::kSaveWriteFailed);
    // The temporary file had been partly written when the limit was hit, so the failing save has
    // to remove it.
    for (const std::string& name : FilesBelow(Profile()))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

// GetSaveCount answers from the cache, CountListedSaves from a fresh listing, which also renews
// the cache for both later answers.
TEST_F(SaveGameTest, CountingListedSavesIgnoresTheCachedCounts)
{
    const std::string data = "{}";
    WriteSave("save_a", Meta("version=\"2.0\" timestamp=\"1\""), data);
    WriteSave("save_final", Meta("final_save=\"true\" timestamp=\"2\""), data);
    // This first call fills the cache; without it the stale 1 below could not occur.
    EXPECT_EQ(saves->GetSaveCount(false), 1);
    // Written behind the cache's back: only a fresh listing sees it.
    WriteSave("save_b", Meta("version=\"2.0\" timestamp=\"3\""), data);
    WriteSave("save_final2", Meta("final_save=\"true\" timestamp=\"4\""), data);
    EXPECT_EQ(saves->GetSaveCount(false), 1);
    EXPECT_EQ(saves->CountListedSaves(false), 2);
    EXPECT_EQ(saves->CountListedSaves(true), 2);
    EXPECT_EQ(saves->GetSaveCount(false), 2) << "the listing refreshed the cache";
}

// The newest save has a sound container, so the listing cannot tell that the scripts will refuse
// its data. LoadNewestSave finds out by loading it and goes on to the next older one.
TEST_F(SaveGameTest, ContinueLoadsTheNewestSaveThatLoads)
{
    WriteSave("save_a", Meta("version=\"2.0\" timestamp=\"10\""), "{ where = \"older\" }");
    WriteSave("save_b", Meta("version=\"2.0\" timestamp=\"20\""), "{ where = \"newest\", ok = false }");
    TakeCalls();
    EXPECT_TRUE(saves->LoadNewestSave());
    // Both attempts are seen in order, and the difficulty is set anew for the second, so nothing
    // of the refused save carries over.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetDifficulty 0", "LoadWorld newest false", "SetDifficulty 0",
                                                     "LoadWorld older false"}));
    // The successful load holds its reader. Released, it cannot be the reason why the next call
    // fails.
    saves->ReleaseLoadReader();
    fs::remove(Profile() / "save_a.bin");
    // The refused save is the one left, so the search runs out and reports failure.
    EXPECT_FALSE(saves->LoadNewestSave());
}
