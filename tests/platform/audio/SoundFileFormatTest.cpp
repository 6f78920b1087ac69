// Our project and bank files: what the writer writes the reader reads back,
// and damage anywhere (a file cut short at any byte, a count, offset or
// string offset made wrong) refuses the file whole, also through the layer.

#include <gtest/gtest.h>

#include "support/RecordingMessageSink.h"
#include "support/audio/AudioTestSystem.h"

#include <cstring>

using namespace audio;

namespace
{
    SoundProjectBuilder FormatProject()
    {
        // The project puts at least one record into each table, so the damage tests have something
        // to overwrite everywhere. Their offsets and values depend on the counts and order made
        // here.
        SoundProjectBuilder builder("format");
        builder.Category("music", "master", 0.75f);
        // The parent is added first, because a category may refer only to one that stands before
        // it in the table.
        builder.Category("stems", "music");
        uint32_t a = builder.Sample("a", SOUND_FORMAT_PCM16, 2, 44100, 100);
        uint32_t b = builder.Sample("b", SOUND_FORMAT_PCMFLOAT, 1, 48000, 50);
        // The loop from 10 to 90 and the mark at 40 lie inside the 100 frames of the sample. The
        // bank test picks its values just outside these numbers.
        builder.Bank().samples[a].loopStart = 10;
        builder.Bank().samples[a].loopEnd = 90;
        builder.Bank().AddSyncPoint(a, "mark", 40);
        uint32_t rules = builder.Group("rules");
        builder.Project().AddGroupProperty(rules, "rule", USERPROPERTY_STRING, "music, stems, -6, 1, 1, 1", 0.0f);
        // This event is added before the quiet one, so it is record 0, the one that the fixed
        // offsets into the event table reach.
        uint32_t shot = builder.Event("sfx/inner/shot", {a, b}, "stems");
        builder.Set(shot, EVENTPROPERTY_ONESHOT, 1.0f);
        builder.Project().AddEventProperty(shot, "managed", USERPROPERTY_INT, "", 1.0f);
        builder.Project().AddEventProperty(shot, "gain", USERPROPERTY_FLOAT, "", 0.5f);
        // One curve has two points and the other has one, so the parameter refers to a run of
        // points in the shared table and not to a single record.
        builder.Project().AddParameter(shot, "speed", 0.0f, 2.0f, 1.0f, {{0.0f, 0.5f}, {2.0f, 1.0f}}, {{1.0f, 0.1f}});
        builder.Event("rules/quiet", {b});
        REVERB_PROPERTIES room = REVERB_PRESET_OFF;
        room.Room = -400;
        builder.Preset("room", room);
        return builder;
    }

    bool ReadProject(const std::vector<uint8_t>& bytes, size_t size, std::string& reason)
    {
        SoundProjectData data;
        // The input is given only the first size bytes, so to the reader a cut file really ends
        // there. It is built over the caller's buffer, which stays alive through the read.
        MemorySoundFileInput input(bytes.data(), size);
        return ReadSoundProject(input, size, data, reason);
    }

    bool ReadBank(const std::vector<uint8_t>& bytes, size_t size, std::string& reason)
    {
        SoundBankData data;
        MemorySoundFileInput input(bytes.data(), size);
        return ReadSoundBank(input, size, data, reason);
    }

    // The copy goes through memcpy because an offset behind the string table need not be a
    // multiple of four. There is no range check here: at + 4 must not exceed the size of the
    // buffer.
    void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

    // Where each table of a written project begins (its count), from the
    // record sizes of the format.
    struct ProjectLayout
    {
        explicit ProjectLayout(const SoundProjectData& data)
        {
            // The 12 bytes are the three words before the string table: magic, version and string
            // table size. The table's length varies, so all later offsets have to be computed from
            // the data.
            size_t at = 12 + data.strings.Bytes().size();
            name = at;
            at += 4;
            // The entries stand in the order of the file, each with the member to fill and the
            // bytes its records take. A new table or a changed record size has to be entered here,
            // or every offset after it points into the wrong place.
            const std::pair<size_t*, size_t> tables[] = {
                {&categories, 12 * data.categories.size()}, {&presets, 84 * data.presets.size()},
                {&groups, 16 * data.groups.size()},         {&userProperties, 12 * data.userProperties.size()},
                {&parameters, 28 * data.parameters.size()}, {&points, 8 * data.curvePoints.size()},
                {&sounds, 8 * data.sounds.size()},          {&variations, 8 * data.variations.size()},
                {&events, 92 * data.events.size()},         {&banks, 4 * data.banks.size()}};
            for (auto [start, size] : tables)
            {
                *start = at;
                // The 4 is the table's own count. With two categories, for example, the presets
                // begin 4 + 24 = 28 bytes after the categories do.
                at += 4 + size;
            }
        }
        size_t name = 0, categories = 0, presets = 0, groups = 0, userProperties = 0, parameters = 0, points = 0,
               sounds = 0, variations = 0, events = 0, banks = 0;
    };
}

TEST(SoundFileFormatTest, WrittenFilesReadBackTheSame)
{
    SoundProjectBuilder builder = FormatProject();
    std::vector<uint8_t> bytes = builder.ProjectBytes();
    SoundProjectData data;
    MemorySoundFileInput input(bytes.data(), bytes.size());
    std::string reason;
    ASSERT_TRUE(ReadSoundProject(input, bytes.size(), data, reason)) << reason;
    // Writing the read data again and comparing all the bytes covers every field the writer
    // stores, including those not checked one by one below.
    EXPECT_EQ(WriteSoundProject(data), bytes);
    EXPECT_EQ(data.Text(data.name), "format");
    ASSERT_EQ(data.events.size(), 2u);
    EXPECT_EQ(data.Text(data.events[0].name), "shot");
    EXPECT_EQ(data.events[0].properties[EVENTPROPERTY_ONESHOT_SLOT], 1.0f);
    EXPECT_EQ(data.presets[0].properties.Room, -400);
    // The text is reached in two steps, as the format stores it: the group holds the index of its
    // first property, and the property holds an offset into the string table.
    EXPECT_EQ(data.Text(data.userProperties[data.groups[0].firstUserProperty].value), "music, stems, -6, 1, 1, 1");

    std::vector<uint8_t> bank = builder.BankBytes();
    SoundBankData tables;
    MemorySoundFileInput bankInput(bank.data(), bank.size());
    ASSERT_TRUE(ReadSoundBank(bankInput, bank.size(), tables, reason)) << reason;
    ASSERT_EQ(tables.samples.size(), 2u);
    const SampleRecord& a = tables.samples[0];
    EXPECT_EQ(a.rate, 44100u);
    EXPECT_EQ(a.loopEnd, 90u);
    EXPECT_EQ(tables.strings.Get(tables.syncPoints[a.firstSyncPoint].name), "mark");
    // 100 frames of 2 channels at 2 bytes make 400 bytes.
    ASSERT_EQ(a.size, 100u * 2 * 2);
    int16_t first = 0;
    // The offset counts from the start of the bank file, not from the end of its tables. Dividing
    // by 32768 turns the 16-bit value into the same range that SampleValue uses.
    std::memcpy(&first, bank.data() + a.offset, 2);
    EXPECT_EQ(first / 32768.0f, SoundProjectBuilder::SampleValue(0, 0)) << "data sits at the offset the table says";
}

TEST(SoundFileFormatTest, AFileCutShortAnywhereIsRefused)
{
    SoundProjectBuilder builder = FormatProject();
    std::vector<uint8_t> project = builder.ProjectBytes();
    std::vector<uint8_t> bank = builder.BankBytes();
    std::string reason;
    // Each length from an empty file to one byte short is tried. The full length is left out
    // because it is the valid file.
    for (size_t size = 0; size < project.size(); ++size)
        EXPECT_FALSE(ReadProject(project, size, reason)) << "project cut at " << size;
    // A bank's tables cut short, or data that no longer fits the file.
    for (size_t size = 0; size < bank.size(); ++size)
        EXPECT_FALSE(ReadBank(bank, size, reason)) << "bank cut at " << size;
    // The size must match in the other direction too: one byte after the last table is enough to
    // refuse the file.
    std::vector<uint8_t> longer = project;
    longer.push_back(0);
    EXPECT_FALSE(ReadProject(longer, longer.size(), reason));
    EXPECT_EQ(reason, "bytes after the bank list");
}

TEST(SoundFileFormatTest, DamagedCountsOffsetsAndStringsAreRefused)
{
    SoundProjectBuilder builder = FormatProject();
    const SoundProjectData& data = builder.Project();
    std::vector<uint8_t> bytes = builder.ProjectBytes();
    // The layout is computed from the same project data the bytes were written from, so its
    // offsets match this file.
    ProjectLayout at(data);
    // The size of the string table is the first offset past its end, which makes it the smallest
    // bad name offset.
    const uint32_t strings = uint32_t(data.strings.Bytes().size());
    struct Damage
    {
        size_t offset;
        uint32_t value;
        const char* what;
    };
    // In an offset, the first 4 skips the table's count and what follows is the place inside a
    // record: events + 4 + 12 is the sound of event 0. Most values are just past what is allowed,
    // such as a count one too high; the huge ones check that multiplying a count by its record
    // size cannot wrap round and pass.
    const Damage damages[] = {
        {0, 0x12345678, "magic"},
        {4, 2, "version"},
        {8, strings + 1, "string table size"},
        {8, 0xFFFFFFFF, "string table size, huge"},
        {at.name, strings, "project name offset"},
        {at.name, 0, "empty project name"},
        {at.categories, 3, "category count"},
        {at.categories, 0x40000000, "category count, huge"},
        {at.categories + 4, strings + 7, "category name"},
        {at.categories + 4 + 12 + 4, 1, "category parent not before it"},
        {at.presets, 2, "preset count"},
        {at.presets + 4, strings, "preset name"},
        {at.groups, 0xFFFFFFFF, "group count"},
        {at.groups + 4, 0xFFFFFF00, "group name"},
        {at.groups + 4 + 8, 1000, "group properties start"},
        {at.userProperties, 9, "user property count"},
        {at.userProperties + 4 + 4, 7, "user property type"},
        {at.userProperties + 4 + 8, strings, "user property text"},
        {at.parameters + 4 + 16, 100, "parameter curve start"},
        {at.points, 1000, "point count"},
        {at.sounds + 4, 50, "sound variations start"},
        {at.sounds + 4 + 4, 0, "sound without variations"},
        {at.variations + 4, 1, "variation bank"},
        {at.events, 3, "event count"},
        {at.events + 4, strings, "event name"},
        {at.events + 4 + 4, 9, "event group"},
        {at.events + 4 + 8, 5, "event category"},
        {at.events + 4 + 12, 2, "event sound"},
        {at.events + 4 + 28, 17, "event parameter count"},
        {at.events + 4 + 32 + 4 * EVENTPROPERTY_MAX_PLAYBACKS_SLOT, 0, "no playbacks"},
        {at.events + 4 + 32 + 4 * EVENTPROPERTY_MODE_SLOT, 12, "mode"},
        {at.banks, 2, "bank count"},
        {at.banks + 4, strings, "bank file name"},
        {at.banks + 4, 0, "empty bank file name"},
    };
    for (const Damage& damage : damages)
    {
        // Each case starts from an intact copy, so a refusal is due to that one word.
        std::vector<uint8_t> damaged = bytes;
        // An offset outside the file would make PutU32 write past the buffer, so the test stops
        // here instead.
        ASSERT_LE(damage.offset + 4, damaged.size()) << damage.what;
        PutU32(damaged, damage.offset, damage.value);
        // A new string for each case means a reason left from the case before cannot satisfy the
        // check below.
        std::string reason;
        EXPECT_FALSE(ReadProject(damaged, damaged.size(), reason)) << damage.what;
        EXPECT_FALSE(reason.empty()) << damage.what;
    }

    // A bank named "../x" could lead the reader out of the sound folder.
    SoundProjectBuilder escaping = FormatProject();
    // The name is added to the string table and the bank pointed at it before the file is written,
    // so counts and offsets are all valid and only the name itself can be the cause.
    escaping.Project().banks[0].file = escaping.Project().strings.Add("../secret.fsb");
    std::string reason;
    std::vector<uint8_t> escaped = escaping.ProjectBytes();
    EXPECT_FALSE(ReadProject(escaped, escaped.size(), reason));
}

TEST(SoundFileFormatTest, DamagedBankTablesAreRefused)
{
    SoundProjectBuilder builder = FormatProject();
    std::vector<uint8_t> bytes = builder.BankBytes();
    const uint32_t strings = uint32_t(builder.Bank().strings.Bytes().size());
    // The header is again 12 bytes with the strings after it. The sample count takes 4 bytes and
    // each of the two sample records 44, which puts the sync point count right after them.
    const size_t samples = 12 + strings;            // the sample count
    const size_t first = samples + 4;               // the first sample record
    const size_t sync = first + 44 * 2;             // the sync point count
    struct Damage
    {
        size_t offset;
        uint32_t value;
        const char* what;
    };
    // The values sit next to the true ones: a loop start of 95 lies past the end at 90, 101 is
    // past the 100 frames, and 401 bytes is one more than those frames take.
    const Damage damages[] = {
        {samples, 3, "sample count"},
        {first, strings, "sample name"},
        {first + 4, 7, "format"},
        {first + 8, 9, "channels"},
        {first + 12, 10, "rate"},
        {first + 16, 0, "no frames"},
        {first + 20, 95, "loop start after its end"},
        {first + 24, 101, "loop beyond the sample"},
        {first + 28, 5, "sync points start"},
        {first + 36, 0, "data inside the tables"},
        {first + 36, uint32_t(bytes.size()), "data beyond the file"},
        {first + 40, 401, "data size not of its frames"},
        {first + 40, 0xFFFFFFFF, "data size, huge"},
        {sync, 2, "sync count"},
        {sync + 4, strings, "sync name"},
        {sync + 8, 101, "sync beyond its sample"},
    };
    for (const Damage& damage : damages)
    {
        std::vector<uint8_t> damaged = bytes;
        PutU32(damaged, damage.offset, damage.value);
        std::string reason;
        EXPECT_FALSE(ReadBank(damaged, damaged.size(), reason)) << damage.what;
    }
}

TEST(SoundFileFormatTest, TheLayerRefusesADamagedFileWholeAndSaysWhichAndWhy)
{
    AudioTestSystem audio;
    SoundProjectBuilder builder = FormatProject();
    std::vector<uint8_t> bytes = builder.ProjectBytes();
    ProjectLayout at(builder.Project());
    // Categories come before the damage: none of them may stay behind.
    PutU32(bytes, at.events + 4 + 12, 7);
    // Register puts the intact files in place first, then the damaged project takes the place of
    // its own under the same path. The other way round, the damage would be overwritten.
    builder.Register(audio.Files());
    audio.Files().CreateVirtualFile(String("data/sound/format.fev"), bytes.data(), uint32_t(bytes.size()));

    // The sink is created just before the load, so it holds only the lines of that load.
    CRecordingMessageSink sink;
    EventProject project;
    EXPECT_EQ(audio.Events().load("data/sound/format.fev", nullptr, &project), ERR_FORMAT);
    ASSERT_EQ(sink.lines.size(), 1u) << "one line";
    EXPECT_EQ(sink.lines[0], "Sound project \"data/sound/format.fev\" is not used: an event outside the sound table");
    EventCategory category;
    // The category is looked up by name to show that nothing of a refused project was added,
    // although its own record was intact.
    EXPECT_EQ(audio.Events().getCategory("stems", &category), ERR_NOT_FOUND);
    EXPECT_EQ(audio.Events().getProject("format", &project), ERR_NOT_FOUND);
    EXPECT_EQ(audio.Events().getReport().projects, 0);

    // A missing bank refuses its project too; a missing project is quiet.
    audio.Files().DeleteVirtualFile(String("data/sound/format.fsb"));
    // The intact project file is put back, so the missing bank is the only reason left for a
    // refusal.
    std::vector<uint8_t> good = builder.ProjectBytes();
    audio.Files().CreateVirtualFile(String("data/sound/format.fev"), good.data(), uint32_t(good.size()));
    // A file is refused once in a run; a fresh sink starts another.
    CRecordingMessageSink again;
    EXPECT_EQ(audio.Events().load("data/sound/format.fev", nullptr, &project), ERR_FILE_NOTFOUND);
    EXPECT_EQ(audio.Events().load("data/sound/none.fev", nullptr, &project), ERR_FILE_NOTFOUND);
    // Two loads failed but only one line is expected: the one for the missing bank, as the project
    // that does not exist reports nothing.
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_NE(again.lines[0].find("its bank data/sound/format.fsb cannot be opened"), std::string::npos)
        << again.lines[0];
}

TEST(SoundFileFormatTest, LoadingTwiceHandsOutTheSameProjectAndNamesMustDiffer)
{
    AudioTestSystem audio;
    SoundProjectBuilder builder = FormatProject();
    EventProject first = audio.Load(builder);
    ASSERT_TRUE(first);
    EventProject again;
    ASSERT_EQ(audio.Events().load("data/sound/format.fev", nullptr, &again), OK);
    // The second load must return the handle of the project already loaded, not a second copy of
    // it.
    EXPECT_EQ(again, first);
    // The same project name from another file is refused.
    builder.Register(audio.Files(), "data/other");
    CRecordingMessageSink sink;
    EXPECT_EQ(audio.Events().load("data/other/format.fev", nullptr, &again), ERR_ERROR);
    EXPECT_EQ(sink.lines.size(), 1u);
    int count = 0;
    // The refused load must leave the first project as it was, still with its two events, the shot
    // and the quiet one.
    ASSERT_EQ(audio.Events().getNumEvents(first, &count), OK);
    EXPECT_EQ(count, 2);
}
