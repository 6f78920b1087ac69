// The light-volume meshes: their shapes, their files and the renderer's
// use of both.
#include "RendererFixture.h"

#include "core/MessageSink.h"
#include "support/RecordingMessageSink.h"
#include "render/passes/LightVolumeMesh.h"
#include "resources/TriangleOrderOptimiser.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace
{
// A file that is missing or cannot be opened gives an empty vector, so the size and content checks
// of the tests below then fail by themselves.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators hand over each byte as it is; formatted reading would skip bytes
    // that look like white space.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Replaces the whole file but creates no folder, so the mesh folder has to exist already. The
// stream closes on return, and a following Start() finds the bytes on disk.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A folder of its own below the system's temporary folder, removed at the end.
class CTemporaryFolder
{
public:
    CTemporaryFolder()
        : path(std::filesystem::temp_directory_path() /
               ("corv_light_meshes_" + std::to_string(::getpid()) + "_" + std::to_string(s_next++)))
    {
        // Clears what an earlier process with the same id may have left. The folder itself is not
        // made here; Start() creates it.
        std::filesystem::remove_all(path);
    }
    ~CTemporaryFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;

private:
    // Counts up within the process, so two folders alive at once differ although they share the
    // process id.
    static inline int s_next = 0;
};
} // namespace

TEST(LightVolumeMesh, ShapesHaveTheirCountsScalesAndClosedSurfaces)
{
    // The middle of each side of a regular 16-sided polygon lies at cos(pi/16), about 0.981, of
    // its radius. Dividing by s pushes such a side out to the full radius: 1.1 / s is about 1.122
    // for the tube.
    const float s = std::cos(3.14159265f / 16.0f);
    struct Case
    {
        uint32_t slot, vertices, indices, fileSize;
        float scale;
    };
    // The file size follows from the counts: 4 bytes each for the two counts and the scale, 16 per
    // vertex and 2 per index. The box gives 12 + 16 x 8 + 2 x 36 = 212.
    const Case cases[] = {
        {LIGHT_VOLUME_POINT, 114, 672, 3180, 1.0f / (s * s)},
        {LIGHT_VOLUME_SPOT, 50, 288, 1388, 1.05f / s * 1.12f},
        {LIGHT_VOLUME_TUBE, 98, 576, 2732, 1.1f / s},
        {LIGHT_VOLUME_BOX, 8, 36, 212, 0.0f},
    };
    for (const Case& c : cases)
    {
        const SLightVolumeGeometry g = BuildLightVolume(c.slot);
        EXPECT_EQ(g.VertexCount(), c.vertices) << c.slot;
        // Stops the test on a wrong count, because the loop below reads the indices three at a
        // time.
        ASSERT_EQ(g.indices.size(), c.indices) << c.slot;
        EXPECT_FLOAT_EQ(g.volumeScale, c.scale) << c.slot;
        EXPECT_EQ(EncodeLightVolumeFile(g).size(), c.fileSize) << c.slot;
        // Closed and consistently wound: every directed edge once, and its
        // reverse once.
        std::map<std::pair<uint16_t, uint16_t>, int> edges;
        // Neighbouring triangles with the same winding run along their shared edge in opposite
        // directions. A hole leaves an edge without its reverse, and a flipped triangle makes a
        // directed edge count twice.
        for (size_t t = 0; t < g.indices.size(); t += 3)
            for (int e = 0; e < 3; ++e)
                ++edges[{g.indices[t + e], g.indices[t + (e + 1) % 3]}];
        for (const auto& [edge, count] : edges)
        {
            EXPECT_EQ(count, 1) << c.slot;
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << c.slot << ": " << edge.first << "-" << edge.second;
        }
    }
    // The sphere's poles and the tube's ends, as the w of each end says.
    const SLightVolumeGeometry tube = BuildLightVolume(LIGHT_VOLUME_TUBE);
    // Four floats make a vertex, so element 3 is the first vertex's w and 97 x 4 + 3 the last
    // one's.
    EXPECT_EQ(tube.vertices[3], -1.0f);
    EXPECT_EQ(tube.vertices[97 * 4 + 3], 1.0f);
    // With 16 vertices to a ring, vertex 0 is the pole and rings start at 1, 17 and 33; element 1
    // of vertex 33 is its y.
    EXPECT_EQ(tube.vertices[33 * 4 + 1], 0.0f) << "the lower hemisphere's last ring is its equator";
    // A slot without a shape gives empty geometry, and one without a file gives a null name, which
    // callers must check before use.
    EXPECT_TRUE(BuildLightVolume(3).vertices.empty());
    EXPECT_EQ(LightVolumeFileName(4), nullptr);
}

TEST(LightVolumeMesh, DamagedFilesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> good = EncodeLightVolumeFile(BuildLightVolume(LIGHT_VOLUME_BOX));
    // Overwrites the index count, which follows the 4-byte vertex count and the box's eight
    // 16-byte vertices, then sets the file's length. For 35 indices the length is made to match,
    // 12 + 128 + 70 = 210, so that only the multiple-of-three rule is broken.
    auto withCount = [&good](uint32_t m, size_t size) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + 4 + 16 * 8, &m, 4);
        bytes.resize(size);
        return bytes;
    };
    std::vector<uint8_t> outOfRange = good;
    // Only the low byte of the 16-bit index changes; the high byte is already 0, since the box's
    // indices stay below 8.
    outOfRange[4 + 16 * 8 + 4 + 2 * 5] = 8;   // index 5 names vertex 8 of 8
    // The last case claims 4294967295 vertices in a 12-byte file, so the length has to be checked
    // before the count is relied on.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{}, "shorter than its counts"},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), "shorter than its counts"},
        {[&good] { auto b = good; b.push_back(0); return b; }(), "longer than its counts"},
        {withCount(35, 12 + 16 * 8 + 70), "an index count that is not a multiple of three"},
        {outOfRange, "an index past its vertices"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, "shorter than its counts"},
    };
    for (const auto& [bytes, expected] : cases)
    {
        SLightVolumeGeometry g;
        // Starts as null so that a refusal which sets no reason fails the comparison below.
        const char* reason = nullptr;
        EXPECT_FALSE(DecodeLightVolumeFile(bytes.data(), bytes.size(), g, reason)) << expected;
        EXPECT_STREQ(reason, expected);
        EXPECT_TRUE(g.vertices.empty());
    }
    SLightVolumeGeometry g;
    const char* reason = nullptr;
    ASSERT_TRUE(DecodeLightVolumeFile(good.data(), good.size(), g, reason));
    EXPECT_EQ(g.indices, BuildLightVolume(LIGHT_VOLUME_BOX).indices);
}

// Each Start() stands for one launch of the program on the same folder, so a test can change the
// files between two launches.
class LightVolumeFilesTest : public RendererTest
{
protected:
    CRenderer& Start()
    {
        // The former renderer is shut down and destroyed before the next one is made on the same
        // device. References got from an earlier Start() are dead from here on.
        if (renderer)
            renderer->Shutdown();
        renderer.reset();
        // A program folder with its data folder: the meshes are written
        // only into a data folder that exists.
        std::filesystem::create_directories(folder.path / "data");
        folderText = folder.path.string() + "/data/meshes/";
        SRendererServices services;
        services.files = &files;
        services.host = &host;
        // Only a pointer is passed, so the text is kept in a member and not in a local. It is
        // reassigned only once the former renderer is gone.
        services.lightMeshFolder = folderText.c_str();
        renderer = std::make_unique<CRenderer>(device, services);
        renderer->Init();
        return *renderer;
    }
    std::filesystem::path File(const char* name) const { return folder.path / "data" / "meshes" / name; }

    CTemporaryFolder folder;
    std::string folderText;
};

TEST_F(LightVolumeFilesTest, TheFirstStartWritesTheFilesAndLaterStartsReadThem)
{
    CRenderer& first = Start();
    const std::pair<const char*, size_t> files[] = {
        {"point_light.qnlm", 3180}, {"spot_light.qnlm", 1388}, {"tube_light.qnlm", 2732}, {"box.qnlm", 212}};
    std::map<std::string, std::vector<uint8_t>> written;
    for (const auto& [name, size] : files)
    {
        written[name] = ReadBytes(File(name));
        EXPECT_EQ(written[name].size(), size) << name;
    }
    // Kept in the order the vertex cache likes: the optimiser's one-trial
    // order of the built triangles.
    SLightVolumeGeometry point = BuildLightVolume(LIGHT_VOLUME_POINT);
    // Reorders the indices in place and leaves the vertices alone, so the file keeps its size.
    OptimizeIndexBuffer(uint32_t(point.indices.size()), point.indices.data());
    EXPECT_EQ(written["point_light.qnlm"], EncodeLightVolumeFile(point));
    EXPECT_EQ(first.GetLightMesh(LIGHT_VOLUME_POINT).indexCount, 672u);
    // The index bytes lie between the index count and the closing scale: 3180 - (4 + 1824 + 4) - 4
    // = 1344, which is 672 indices of 2 bytes.
    EXPECT_EQ(BufferBytes(first.GetLightMesh(LIGHT_VOLUME_POINT).indexBuffer),
              std::vector<uint8_t>(written["point_light.qnlm"].begin() + 4 + 16 * 114 + 4,
                                   written["point_light.qnlm"].end() - 4));
    EXPECT_FALSE(first.GetLightMesh(3).indexBuffer);

    // A file of our own making is read as it stands.
    SLightVolumeGeometry box = BuildLightVolume(LIGHT_VOLUME_BOX);
    // The built box has scale 0, so a 5 after the next start can only come from the file.
    box.volumeScale = 5.0f;
    WriteBytes(File("box.qnlm"), EncodeLightVolumeFile(box));
    // Taken before the second start, since a rewrite with equal bytes would show only in the time.
    const auto stamp = std::filesystem::last_write_time(File("point_light.qnlm"));
    CRenderer& second = Start();
    EXPECT_EQ(second.GetLightMesh(LIGHT_VOLUME_BOX).volumeScale, 5.0f);
    EXPECT_EQ(std::filesystem::last_write_time(File("point_light.qnlm")), stamp);
    EXPECT_EQ(ReadBytes(File("spot_light.qnlm")), written["spot_light.qnlm"]);
}

TEST_F(LightVolumeFilesTest, ADamagedFileIsReportedBuiltAndWrittenAnew)
{
    Start();
    const std::vector<uint8_t> sound = ReadBytes(File("tube_light.qnlm"));
    std::vector<uint8_t> damaged = sound;
    // 100 bytes cannot hold the 98 vertices that the file's count still promises.
    damaged.resize(100);
    WriteBytes(File("tube_light.qnlm"), damaged);
    // Made after the first start, so the single line expected below belongs to the second.
    CRecordingMessageSink sink;
    CRenderer& r = Start();
    // Equal bytes also show that building and ordering the triangles gives the same result on each
    // of the two starts.
    EXPECT_EQ(ReadBytes(File("tube_light.qnlm")), sound);
    EXPECT_EQ(r.GetLightMesh(LIGHT_VOLUME_TUBE).indexCount, 576u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("tube_light.qnlm\": shorter than its counts; built anew"), std::string::npos)
        << sink.lines[0];
    // An empty name makes File() return the mesh folder itself; it must hold just the four mesh
    // files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("")), {}), 4) << "no temporary file is left";
}
