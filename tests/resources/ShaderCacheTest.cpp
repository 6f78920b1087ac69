/*
 * Checks how the shader cache keeps vertex and pixel programs in memory and on disk, and how
 * shader resources are built from it. MakeProgram builds small programs, Code lends them to the
 * cache, and Save writes the file that a second CShaderCache on the same file system loads for
 * comparison. Several tests edit the saved bytes between those two steps to see which entries
 * survive. They rely on the file layout: magic, version and source list in front, the pool's size
 * and then the pool at the very end. The last two tests follow the programs into a fake renderer.
 */
#include "ResourceFixture.h"

#include "core/MurmurHash2.h"
#include "support/RecordingMessageSink.h"

#include <cstring>

namespace
{
// The reference MurmurHash2 (32-bit, seed 0), written out here so the
// library's copy is checked against the published algorithm.
uint32_t ReferenceMurmurHash2(const void* key, int len, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const int r = 24;
    // The length goes into the starting state, so inputs that differ only in trailing zero bytes
    // still start from different values.
    uint32_t h = seed ^ uint32_t(len);
    const unsigned char* data = static_cast<const unsigned char*>(key);
    while (len >= 4)
    {
        uint32_t k;
        // memcpy reads the word at any alignment. It takes the host's byte order, so the result is
        // the little-endian one only on such a machine.
        std::memcpy(&k, data, 4);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    // One to three bytes are left here. The cases fall through, so "abc" mixes in data[2], data[1]
    // and data[0] and multiplies once; with a length divisible by four, such as "abcd", no case
    // runs and that multiplication is skipped.
    switch (len)
    {
    case 3:
        h ^= uint32_t(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= data[0];
        h *= m;
    }
    // The last bytes have touched only part of the state so far; these shifts spread them over all
    // bits of the result.
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// One program: {u32 R, reflection, code}. The reflection has a constant
// size, the given parameters {index, offset} and bindings {key, slot, name}.
std::vector<uint8_t> MakeProgram(uint32_t constantSize, std::vector<std::pair<uint8_t, uint16_t>> parameters,
                                 std::vector<std::tuple<uint16_t, uint8_t, uint16_t>> bindings,
                                 const std::string& code)
{
    // Built apart from the program because its length has to be known before the first four bytes
    // can be written. With no parameters and bindings it is 12 bytes: the constant size and two
    // zero counts.
    std::vector<uint8_t> reflection;
    auto put = [&reflection](const void* bytes, size_t n) {
        reflection.insert(reflection.end(), static_cast<const uint8_t*>(bytes),
                          static_cast<const uint8_t*>(bytes) + n);
    };
    put(&constantSize, 4);
    uint32_t count = uint32_t(parameters.size());
    put(&count, 4);
    for (auto [index, offset] : parameters)
    {
        // Writing field by field keeps padding out: a parameter takes 3 bytes here, while the pair
        // in memory is usually larger.
        put(&index, 1);
        put(&offset, 2);
    }
    count = uint32_t(bindings.size());
    put(&count, 4);
    for (auto [key, slot, name] : bindings)
    {
        // A binding takes 5 bytes. Key and name are indexes into the cache's name table, not text,
        // so a test that wants real names must register them first.
        put(&key, 2);
        put(&slot, 1);
        put(&name, 2);
    }
    // The leading size counts the reflection only, neither itself nor the code. For
    // MakeProgram(16, {{19, 0}}, {}, "VS-code") it is 4 + 4 + 3 + 4 = 15, and the whole program is
    // 4 + 15 + 7 = 26 bytes.
    std::vector<uint8_t> program(4);
    const uint32_t size = uint32_t(reflection.size());
    std::memcpy(program.data(), &size, 4);
    program.insert(program.end(), reflection.begin(), reflection.end());
    program.insert(program.end(), code.begin(), code.end());
    return program;
}

// The result only points into the two vectors, so they must outlive it and stay unchanged while it
// is in use. The tests pass named vectors for this reason.
CShaderCache::SShaderCode Code(const std::vector<uint8_t>& vertex, const std::vector<uint8_t>& pixel)
{
    CShaderCache::SShaderCode code;
    code.vertexSize = uint32_t(vertex.size());
    code.pixelSize = uint32_t(pixel.size());
    code.vertexCode = vertex.data();
    code.pixelCode = pixel.data();
    return code;
}

// Goes through MakePath so that the tests form their keys the way the shader resources do; "//" in
// a name separates the shader from its keyword.
CPath ShaderPath(const char* name)
{
    return CShaderRes::MakePath(String(name));
}

// The cache under test belongs to the fixture's system, so programs added through cache() are also
// what system->shaders finds. cacheFile is relative to the fixture's root.
class ShaderCacheTest : public ResourceFixture
{
protected:
    CShaderCache& cache() { return system->shaderCache; }
    const std::string cacheFile = "local/cache/cache.bin";
};
} // namespace

TEST(MurmurHash2Test, MatchesTheReferenceWithSeedZero)
{
    // Lengths 0 to 4 reach each tail case and one whole word without a tail; the 31 characters of
    // the last input give seven words and a tail of three.
    const std::string inputs[] = {"", "a", "ab", "abc", "abcd", "shader byte code of some length"};
    for (const std::string& input : inputs)
        EXPECT_EQ(MurmurHash2(input.data(), int32_t(input.size()), 0),
                  ReferenceMurmurHash2(input.data(), int(input.size()), 0))
            << input;
}

TEST_F(ShaderCacheTest, SavedProgramsLoadBackWithNamesAndSharedPoolOffsets)
{
    const auto vertex = MakeProgram(16, {{19, 0}}, {}, "VS-code");
    const auto pixelA = MakeProgram(32, {{20, 16}}, {{0, 2, 1}}, "PS-code");
    const auto pixelB = MakeProgram(8, {}, {}, "PS-other");
    // The order of registration sets the indexes: "DiffuseMap" becomes 0 and "generic_d" 1, which
    // is what the binding {0, 2, 1} of pixelA refers to.
    cache().GetNameTable().IndexOf(String("DiffuseMap"));
    cache().GetNameTable().IndexOf(String("generic_d"));
    ASSERT_TRUE(cache().AddShader(ShaderPath("font"), Code(vertex, pixelA)));
    ASSERT_TRUE(cache().AddShader(ShaderPath("font//OUTLINE"), Code(vertex, pixelA)));
    ASSERT_TRUE(cache().AddShader(ShaderPath("blit"), Code(vertex, pixelB)));
    // Identical programs share one copy.
    EXPECT_EQ(cache().FindEntry(ShaderPath("font"), 1)->offset, cache().FindEntry(ShaderPath("font//OUTLINE"), 1)->offset);
    EXPECT_EQ(cache().FindEntry(ShaderPath("font"), 0)->offset, cache().FindEntry(ShaderPath("blit"), 0)->offset);
    // Six programs were added but three are distinct, so the pool holds 26 + 31 + 24 = 81 bytes.
    EXPECT_EQ(cache().GetPoolSize(), vertex.size() + pixelA.size() + pixelB.size());
    EXPECT_TRUE(cache().Save());
    // Nothing added since: no second write.
    EXPECT_FALSE(cache().Save());

    // A separate cache on the same folder starts without the programs in memory, so what it
    // returns must have come from the file.
    CShaderCache loaded(*fileSystem, String("local/cache"));
    loaded.Load();
    // Entries are counted per key and stage, 0 for vertex and 1 for pixel, so sharing pool bytes
    // does not lower the count.
    EXPECT_EQ(loaded.GetEntryCount(0), 3u);
    EXPECT_EQ(loaded.GetEntryCount(1), 3u);
    CShaderCache::SShaderCode code;
    ASSERT_TRUE(loaded.GetShader(ShaderPath("font//OUTLINE"), code));
    EXPECT_EQ(std::vector<uint8_t>(code.pixelCode, code.pixelCode + code.pixelSize), pixelA);
    EXPECT_EQ(std::vector<uint8_t>(code.vertexCode, code.vertexCode + code.vertexSize), vertex);
    EXPECT_EQ(loaded.FindEntry(ShaderPath("blit"), 1)->hash,
              ReferenceMurmurHash2(pixelB.data(), int(pixelB.size()), 0));
    EXPECT_STREQ(loaded.GetNameTable().Get(1).GetText(), "generic_d");
    // An index past the two stored names gives an empty string rather than a failure.
    EXPECT_TRUE(loaded.GetNameTable().Get(7).IsEmpty());
    // Loading does not count as a change, so there is nothing to write.
    EXPECT_FALSE(loaded.Save());
    // Keys keep their letter case.
    EXPECT_FALSE(loaded.HasShader(ShaderPath("Font")));
    // Shader and keyword are not interchangeable: the same two parts in the other order make
    // another key.
    EXPECT_FALSE(loaded.HasShader(ShaderPath("OUTLINE//font")));
}

TEST_F(ShaderCacheTest, WrongMagicOrVersionLoadsNothing)
{
    const auto program = MakeProgram(0, {}, {}, "x");
    cache().AddShader(ShaderPath("a"), Code(program, program));
    cache().Save();
    const std::vector<uint8_t> good = ReadBytes(cacheFile);
    // Byte 0 belongs to the magic and byte 4 to the version, so each round spoils one header field
    // and leaves the rest of the file intact.
    for (uint32_t field : {0u, 4u})
    {
        // Each round starts from the good bytes; otherwise the second would carry both errors and
        // prove nothing about the version check.
        std::vector<uint8_t> bad = good;
        bad[field] ^= 1;   // version 38 or another magic
        WriteBytes(cacheFile, bad);
        CShaderCache loaded(*fileSystem, String("local/cache"));
        loaded.Load();
        EXPECT_EQ(loaded.GetEntryCount(0) + loaded.GetEntryCount(1), 0u) << field;
    }
}

TEST_F(ShaderCacheTest, DamagedEntriesAreDroppedAndTheRestKept)
{
    const auto good = MakeProgram(0, {}, {}, "good");
    // Announces a reflection block larger than the program.
    std::vector<uint8_t> damaged = MakeProgram(0, {}, {}, "bad");
    const uint32_t huge = 1000;
    // The program is only 4 + 12 + 3 = 19 bytes long. It is altered before it is added, so its
    // stored hash fits the altered bytes and the size check alone has to reject it.
    std::memcpy(damaged.data(), &huge, 4);
    cache().AddShader(ShaderPath("good"), Code(good, good));
    cache().AddShader(ShaderPath("damaged"), Code(damaged, good));
    // Two bytes cannot even hold the four-byte reflection size. The pixel stage of the same key is
    // valid, so HasShader must fail on the vertex stage alone.
    cache().AddByteCode(ShaderPath("tiny"), reinterpret_cast<const uint8_t*>("ab"), 2, 0);
    cache().AddByteCode(ShaderPath("tiny"), good.data(), uint32_t(good.size()), 1);
    cache().Save();
    CShaderCache loaded(*fileSystem, String("local/cache"));
    loaded.Load();
    EXPECT_TRUE(loaded.HasShader(ShaderPath("good")));
    // Its pixel program is the good one, shared with the first key; a shader counts as present
    // only with both stages.
    EXPECT_FALSE(loaded.HasShader(ShaderPath("damaged")));
    EXPECT_FALSE(loaded.HasShader(ShaderPath("tiny")));

}

TEST_F(ShaderCacheTest, EntriesPastAShortenedPoolAreDropped)
{
    const auto first = MakeProgram(0, {}, {}, "first");
    const auto last = MakeProgram(0, {}, {}, "last-in-pool");
    cache().AddShader(ShaderPath("first"), Code(first, first));
    cache().AddShader(ShaderPath("last"), Code(last, last));
    cache().Save();
    // Cut one byte off the pool and its recorded size.
    std::vector<uint8_t> bytes = ReadBytes(cacheFile);
    uint32_t poolSize = cache().GetPoolSize();
    // The pool ends the file and its u32 size stands right before it. The offset must be worked
    // out before poolSize is lowered, since it depends on the pool's old length.
    const size_t poolSizeOffset = bytes.size() - poolSize - 4;
    --poolSize;
    // The pool was 21 + 28 = 49 bytes and is now recorded as 48. The recorded size and the file's
    // length shrink together, so the file still agrees with itself and only the entry that ends at
    // 49 reaches too far.
    std::memcpy(bytes.data() + poolSizeOffset, &poolSize, 4);
    bytes.pop_back();
    WriteBytes(cacheFile, bytes);
    CShaderCache cut(*fileSystem, String("local/cache"));
    cut.Load();
    EXPECT_EQ(cut.GetPoolSize(), poolSize);
    EXPECT_TRUE(cut.HasShader(ShaderPath("first")));
    EXPECT_FALSE(cut.HasShader(ShaderPath("last")));
}

// A program whose bytes changed on disk no longer gives its stored hash: it
// is left out at the load, by name, and the programs sharing nothing with it
// stay; a cache of nothing but damaged programs is refused.
TEST_F(ShaderCacheTest, ProgramsThatDoNotMatchTheirHashAreLeftOutByName)
{
    // The sink has to exist before the load to catch the line the load reports.
    CRecordingMessageSink sink;
    const auto shared = MakeProgram(0, {}, {}, "shared-vertex");
    const auto flipped = MakeProgram(0, {}, {}, "to-be-flipped");
    const auto kept = MakeProgram(0, {}, {}, "kept-pixel");
    cache().AddShader(ShaderPath("hurt"), Code(shared, flipped));
    cache().AddShader(ShaderPath("whole"), Code(shared, kept));
    cache().Save();
    std::vector<uint8_t> bytes = ReadBytes(cacheFile);
    // Counting back from the end avoids parsing the header and the entries, whose length depends
    // on the paths.
    const size_t poolStart = bytes.size() - cache().GetPoolSize();
    // Both flipped and shared are 29 bytes long, so it is their order in the pool that makes byte
    // 28 the last one of flipped. The change turns its final "d" into "D" and leaves the
    // reflection readable, so only the hash can tell.
    bytes[poolStart + flipped.size() - 1] ^= 0x20;  // the pool holds flipped, shared, kept
    WriteBytes(cacheFile, bytes);

    CShaderCache loaded(*fileSystem, String("local/cache"));
    loaded.Load();
    EXPECT_FALSE(loaded.HasShader(ShaderPath("hurt")));
    EXPECT_TRUE(loaded.HasShader(ShaderPath("whole")));
    // Entries are dropped one stage at a time: the key loses its pixel program and with it
    // HasShader, but its vertex entry can still be found.
    EXPECT_NE(loaded.FindEntry(ShaderPath("hurt"), CShaderCache::PROGRAM_VERTEX), nullptr) << "its shared copy is whole";
    ASSERT_EQ(sink.lines.size(), 1u);
    // The counts are of entries, not of pool copies: two keys with two stages make four, one is
    // left out and three remain, although the pool holds just three programs.
    EXPECT_EQ(sink.lines[0], "Shader cache \"local/cache/cache.bin\": programs that do not match their hash are left "
                             "out (1, the first the pixel program of \"" +
                                 std::string(ShaderPath("hurt").ToString().GetText()) +
                                 "\"); the other 3 programs are used");

    // Every program damaged: the file is refused.
    for (size_t i = poolStart; i < bytes.size(); ++i)
        bytes[i] ^= 0x55;
    WriteBytes(cacheFile, bytes);
    // A fresh sink, so the count of one line covers this load alone.
    CRecordingMessageSink second;
    CShaderCache refused(*fileSystem, String("local/cache"));
    refused.Load();
    EXPECT_EQ(refused.GetEntryCount(0) + refused.GetEntryCount(1), 0u);
    ASSERT_EQ(second.lines.size(), 1u);
    EXPECT_NE(second.lines[0].find("\"local/cache/cache.bin\" is not used: programs that do not match their hash are "
                                   "left out (4, "),
              std::string::npos)
        << second.lines[0];
}

// A loaded cache reads its programs from the file's view: another cache
// saving over the file leaves them as they were, and additions after the load
// (one of them the bytes the cache itself handed out) keep the loaded
// programs and save them with the new ones.
TEST_F(ShaderCacheTest, LoadedProgramsSurviveASaveOverTheFileAndLaterAdditions)
{
    const auto vertex = MakeProgram(16, {{19, 0}}, {}, "VS-code");
    const auto pixel = MakeProgram(8, {}, {}, "PS-code");
    cache().AddShader(ShaderPath("font"), Code(vertex, pixel));
    cache().Save();
    CShaderCache loaded(*fileSystem, String("local/cache"));
    loaded.Load();

    const auto other = MakeProgram(4, {}, {}, "a replacement, longer than what it replaces");
    // Adding under a key that exists replaces its programs. The longer bytes make sure that the
    // new file differs in content and in size from the one loaded has read.
    cache().AddShader(ShaderPath("font"), Code(other, other));
    ASSERT_TRUE(cache().Save());
    CShaderCache::SShaderCode code;
    ASSERT_TRUE(loaded.GetShader(ShaderPath("font"), code));
    EXPECT_EQ(std::vector<uint8_t>(code.pixelCode, code.pixelCode + code.pixelSize), pixel);

    const auto added = MakeProgram(0, {}, {}, "added");
    // The source pointer leads into the loaded cache's own storage, so the addition must cope with
    // input that it already holds.
    EXPECT_TRUE(loaded.AddByteCode(ShaderPath("copy"), code.vertexCode, code.vertexSize, 0));
    EXPECT_TRUE(loaded.AddByteCode(ShaderPath("copy"), added.data(), uint32_t(added.size()), 1));
    // Fetched again after the additions, so that the pointers compared are those of the new key
    // and not ones taken before the cache changed.
    ASSERT_TRUE(loaded.GetShader(ShaderPath("copy"), code));
    EXPECT_EQ(std::vector<uint8_t>(code.vertexCode, code.vertexCode + code.vertexSize), vertex);
    EXPECT_EQ(std::vector<uint8_t>(code.pixelCode, code.pixelCode + code.pixelSize), added);
    // This writes over the replacement saved by the other cache: the last save wins as a whole,
    // and the two are not merged.
    ASSERT_TRUE(loaded.Save());
    CShaderCache reloaded(*fileSystem, String("local/cache"));
    reloaded.Load();
    ASSERT_TRUE(reloaded.GetShader(ShaderPath("font"), code));
    EXPECT_EQ(std::vector<uint8_t>(code.pixelCode, code.pixelCode + code.pixelSize), pixel);
    // The copied vertex program found its equal in the pool and took no new room: 26 + 23 + 21 =
    // 70 bytes, with nothing left of the replacement.
    EXPECT_EQ(reloaded.GetPoolSize(), vertex.size() + pixel.size() + added.size());
}

TEST_F(ShaderCacheTest, EveryFiveHundredthAdditionSaves)
{
    const auto program = MakeProgram(0, {}, {}, "p");
    // One AddShader call counts as one addition although it stores two stages; otherwise the file
    // would already exist after 250 calls.
    for (int i = 0; i < 499; ++i)
        cache().AddShader(ShaderPath(("s" + std::to_string(i)).c_str()), Code(program, program));
    EXPECT_FALSE(std::filesystem::exists(root / cacheFile));
    cache().AddShader(ShaderPath("last"), Code(program, program));
    EXPECT_TRUE(std::filesystem::exists(root / cacheFile));
    // The automatic save also clears the pending change, so an explicit one finds nothing to do.
    EXPECT_FALSE(cache().Save());
}

TEST_F(ShaderCacheTest, SourceDigestsAreStoredForTheGlslFiles)
{
    WriteFile("data/shaders/Font.glsl", "void main() {}");
    WriteFile("data/shaders/ignored.hlsl", "x");
    // The source files are written first and no cache file exists yet, so this load finds the
    // shaders folder but no programs.
    cache().Load();
    const auto program = MakeProgram(0, {}, {}, "p");
    cache().AddShader(ShaderPath("font"), Code(program, program));
    cache().Save();
    const std::vector<uint8_t> bytes = ReadBytes(cacheFile);
    uint32_t sources = 0;
    // The source count follows the magic and the version, at byte 8. Then come the first name's
    // length at 12 and its characters at 16.
    std::memcpy(&sources, bytes.data() + 8, 4);
    EXPECT_EQ(sources, 1u);
    uint32_t nameLength = 0;
    std::memcpy(&nameLength, bytes.data() + 12, 4);
    // The name is kept in lower case and without its extension; the .hlsl file is not counted.
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 16 + nameLength), "font");
}

TEST_F(ShaderCacheTest, ShaderResourcesLoadFromCacheOrSource)
{
    // Both stages bind key 0 with default name 1, in vertex slot 0 and pixel slot 3, so a mix-up
    // of the stages would show in the slots checked below.
    const auto vertex = MakeProgram(16, {{19, 0}}, {{0, 0, 1}}, "VS");
    const auto pixel = MakeProgram(48, {{20, 16}, {21, 32}}, {{0, 3, 1}}, "PS");
    cache().GetNameTable().IndexOf(String("DiffuseMap"));
    cache().GetNameTable().IndexOf(String("generic_d"));
    // Must precede the Get below, which looks the programs up in this cache.
    cache().AddShader(ShaderPath("font//OUTLINE"), Code(vertex, pixel));
    WriteFile("data/shaders/sourceonly.glsl", "x");

    CShaderRes* cached = system->shaders.Get(ShaderPath("font//OUTLINE"));
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached, system->shaders.GetDefault());
    EXPECT_TRUE(cached->IsGpuCreated());
    const uint16_t handle = cached->GetRenderHandle();
    ASSERT_NE(handle, 0);
    const CFakeRenderer::SShaderProgram program = renderer.GetShaderProgram(handle);
    // Only the code behind the reflection block reaches the renderer, not the whole stored
    // program.
    EXPECT_EQ(std::string(program.vertexCode.begin(), program.vertexCode.end()), "VS");
    EXPECT_EQ(std::string(program.pixelCode.begin(), program.pixelCode.end()), "PS");
    // The stages share one constant block: its size is 48, not the sum 16 + 48, while the
    // parameters of both add up to 1 + 2 = 3.
    EXPECT_EQ(program.record.constantSize, 48u);
    EXPECT_EQ(program.record.parameters.Count(), 3u);
    EXPECT_TRUE(program.record.vertexSlot.used);
    EXPECT_TRUE(program.record.pixelSlots[3].used);
    EXPECT_STREQ(program.record.pixelSlots[3].key.GetText(), "DiffuseMap");
    EXPECT_STREQ(program.record.pixelSlots[3].defaultTexture.GetText(), "generic_d");
    // The slots are cleared before either reflection is loaded, or the bindings just read would be
    // lost. The last number is the reflection's length, the program less 4 bytes of size and 2 of
    // code: 26 - 6 = 20 for the vertex stage and 29 - 6 = 23 for the pixel stage.
    const std::vector<std::string> expected = {
        "CreateShaderProgram " + std::to_string(handle) + " font\\OUTLINE",
        "ClearTextureSlots " + std::to_string(handle),
        "LoadReflection " + std::to_string(handle) + " 0 " + std::to_string(vertex.size() - 4 - 2),
        "LoadReflection " + std::to_string(handle) + " 1 " + std::to_string(pixel.size() - 4 - 2),
    };
    EXPECT_EQ(renderer.GetLog(), expected);

    EXPECT_EQ(system->shaders.GetProgramsCreated(), 1u);

    // Source only: loads, draws nothing and queues nothing on release; the
    // missing key is counted once however often it is asked for and said in
    // one summary line.
    CRecordingMessageSink messages;
    // The source is found although the file is named in lower case and the request carries a
    // keyword.
    CShaderRes* sourceOnly = system->shaders.Get(ShaderPath("sourceOnly//KEYWORD"));
    // The default is null in this test, so this also rules out a null result before the pointer is
    // used.
    EXPECT_NE(sourceOnly, system->shaders.GetDefault());
    EXPECT_FALSE(sourceOnly->IsGpuCreated());
    // Each call asks the cache for the same missing key again, which must not raise the count.
    sourceOnly->CreateGPU();
    sourceOnly->CreateGPU();
    EXPECT_EQ(messages.Count("shader programs missing"), 0u) << "no line per key";
    system->shaders.ReportMissingKeys();
    EXPECT_EQ(messages.Count("1 shader programs missing from the shader cache (first \"sourceOnly\\KEYWORD\")"), 1u);
    system->shaders.ReportMissingKeys();
    EXPECT_EQ(messages.Count("shader programs missing"), 1u) << "said once";
    EXPECT_EQ(system->shaders.GetMissingKeyCount(), 1u);
    EXPECT_EQ(system->shaders.GetProgramsCreated(), 1u);
    sourceOnly->Release();
    EXPECT_EQ(renderer.CountCalls("ReleaseShaderProgram"), 0u);

    // Neither: the default stands in (which itself is missing here: null).
    EXPECT_EQ(system->shaders.Get(ShaderPath("missing")), nullptr);

    cached->Release();
    EXPECT_EQ(renderer.CountCalls("ReleaseShaderProgram " + std::to_string(handle)), 1u);
}

TEST_F(ShaderCacheTest, DeviceResetReleasesAtOnceAndRestoresLiveShaders)
{
    const auto program = MakeProgram(0, {}, {}, "code");
    cache().AddShader(ShaderPath("live"), Code(program, program));
    cache().AddShader(ShaderPath("idle"), Code(program, program));
    CShaderRes* live = system->shaders.Get(ShaderPath("live"));
    // The resource is created and given up at once, so that one unused shader stands beside the
    // live one at the reset.
    system->shaders.Get(ShaderPath("idle"))->Release();
    // Carries out the release queued for the idle shader; clearing the log then leaves only the
    // calls of the reset to be counted.
    renderer.PlayReleases();
    renderer.ClearLog();
    system->shaders.ReleaseAllGPUNow();
    // A reset cannot wait for the release queue, so the program is destroyed directly, and only
    // the live shader still has one.
    EXPECT_EQ(renderer.CountCalls("DestroyShaderProgram"), 1u);
    EXPECT_FALSE(live->IsGpuCreated());
    system->shaders.RestoreAllGPU();
    // Only the live shader comes back; restoring the idle one would give a second call here.
    EXPECT_EQ(renderer.CountCalls("CreateShaderProgram"), 1u);
    EXPECT_TRUE(live->IsGpuCreated());
    EXPECT_EQ(renderer.GetLiveShaderCount(), 1u);
}
