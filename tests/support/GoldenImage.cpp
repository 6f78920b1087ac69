/*
 * Checks a rendered picture against a stored PNG, pixel by pixel, or stores the picture when the
 * update variable is set. MatchesGolden settles the sizes first, so that the comparison can index
 * both pictures with the same offsets. It builds the difference picture during the same pass that
 * counts differing pixels, and writes files only when the count exceeds the tolerance. ReadRgbaPng
 * turns the stored file into tight RGBA rows, the layout the rendered picture already has.
 */
#include "support/GoldenImage.h"

#include "platform/image/Image.h"
#include "platform/image/StbCodecs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "support/BuildPaths.h"

namespace golden
{

namespace
{
std::filesystem::path GoldenPath(const std::string& name)
{
    return std::filesystem::path(build_paths::kGoldenFolder) / (name + ".png");
}

bool WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> png = image::EncodePng(width, height, rgba.data(), width * 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // An empty encode result and a failed open or write both count as failure. The stream
    // remembers an error from opening, so one test at the end covers both.
    return !png.empty() && bool(out);
}

} // namespace

bool ReadRgbaPng(const std::filesystem::path& path, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                 std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        reason = "cannot open " + path.string();
        return false;
    }
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image::SImage decoded;
    // A file can decode well and still have another pixel format, so the format is tested too. The
    // copy below relies on four bytes a pixel.
    if (!image::DecodeCodecImage(bytes.data(), uint32_t(bytes.size()), image::SImageLimits(), decoded, reason) ||
        decoded.format != gpu::Format::R8G8B8A8_UNORM || decoded.subresources.empty())
    {
        // The right side is built before the assignment, so the decoder's own text is still in
        // reason when it is appended.
        reason = path.string() + " is not an RGBA PNG: " + reason;
        return false;
    }
    width = decoded.width;
    height = decoded.height;
    const image::SSubresource& level = decoded.subresources[0];
    rgba.resize(size_t(width) * height * 4);
    // Copied row by row because rowPitch may be larger than the pixels of a row. With a width of 3
    // and a pitch of 16, 12 bytes are copied and 4 skipped, which leaves the rows tight in rgba.
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(decoded.Data() + level.offset + size_t(y) * level.rowPitch, size_t(width) * 4,
                    rgba.data() + size_t(y) * width * 4);
    return true;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint8_t>& rgba, uint32_t width,
                                         uint32_t height, STolerance tolerance)
{
    // Guards the indexing below, and also refuses the empty vector of a failed read-back before it
    // could be written as a golden.
    if (rgba.size() != size_t(width) * height * 4)
        return ::testing::AssertionFailure() << name << ": the picture holds " << rgba.size() << " bytes, not "
                                             << width << " x " << height << " x 4";
    // Only the exact value 1 switches to writing; any other value, such as 0 or an empty one,
    // compares as usual.
    const char* update = std::getenv("CORV_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        if (!WritePng(GoldenPath(name), rgba, width, height))
            return ::testing::AssertionFailure() << "could not write " << GoldenPath(name);
        return ::testing::AssertionSuccess() << "wrote " << GoldenPath(name);
    }
    std::vector<uint8_t> expected;
    uint32_t goldenWidth = 0;
    uint32_t goldenHeight = 0;
    std::string reason;
    // A missing golden is a failure, so a new test cannot pass before its picture has been
    // written.
    if (!std::filesystem::exists(GoldenPath(name)))
        return ::testing::AssertionFailure() << name << ": no golden " << GoldenPath(name)
                                             << " (run with CORV_UPDATE_GOLDENS=1 to write it, then review it)";
    if (!ReadRgbaPng(GoldenPath(name), expected, goldenWidth, goldenHeight, reason))
        return ::testing::AssertionFailure() << name << ": " << reason;
    // Equal sizes are required, as the loop below uses one offset for both pictures.
    if (goldenWidth != width || goldenHeight != height)
        return ::testing::AssertionFailure() << name << ": the golden is " << goldenWidth << " x " << goldenHeight
                                             << ", the picture " << width << " x " << height;
    std::vector<uint8_t> diff(rgba.size());
    uint32_t differing = 0;
    uint32_t firstX = 0;
    uint32_t firstY = 0;
    for (size_t pixel = 0; pixel < size_t(width) * height; ++pixel)
    {
        bool differs = false;
        // One channel beyond the limit is enough, alpha included. With 3 against 5 the distance is
        // 2: it passes at perChannel 2 and differs at perChannel 1.
        for (size_t c = 0; c < 4; ++c)
            differs = differs || std::abs(int(rgba[pixel * 4 + c]) - int(expected[pixel * 4 + c])) > tolerance.perChannel;
        // The increment runs for every differing pixel, but the body only for the first one. In a
        // picture 320 wide, pixel 325 gives the position (5, 1).
        if (differs && differing++ == 0)
        {
            firstX = uint32_t(pixel % width);
            firstY = uint32_t(pixel / width);
        }
        // A matching pixel keeps a quarter of its brightness, 200 becoming 50, so that the full
        // red of differing pixels stands out.
        for (size_t c = 0; c < 3; ++c)
            diff[pixel * 4 + c] = differs ? (c == 0 ? 255 : 0) : uint8_t(rgba[pixel * 4 + c] / 4);
        // Opaque whatever the source alpha was, so the difference picture can be seen even where
        // the render is transparent.
        diff[pixel * 4 + 3] = 255;
    }
    if (differing <= tolerance.differingPixels)
        return ::testing::AssertionSuccess();
    const std::filesystem::path actualPath = std::filesystem::current_path() / (name + ".actual.png");
    const std::filesystem::path diffPath = std::filesystem::current_path() / (name + ".diff.png");
    WritePng(actualPath, rgba, width, height);
    WritePng(diffPath, diff, width, height);
    // At least one pixel differs once this point is reached, so firstX and firstY hold a real
    // position.
    const size_t at = (size_t(firstY) * width + firstX) * 4;
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ (tolerance " << int(tolerance.perChannel) << " per channel, "
           << tolerance.differingPixels << " pixels); first at (" << firstX << ", " << firstY << "): "
           << int(rgba[at]) << " " << int(rgba[at + 1]) << " " << int(rgba[at + 2]) << " " << int(rgba[at + 3])
           << " instead of " << int(expected[at]) << " " << int(expected[at + 1]) << " " << int(expected[at + 2]) << " "
           << int(expected[at + 3]) << "; see " << actualPath << " and " << diffPath;
}

} // namespace golden
