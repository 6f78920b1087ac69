// The ".occluder" file: little-endian and packed.
//   size   field
//   4      kind, i32: 1 = one shape follows, 2 = a shape count follows
//   2      shape count, u16 (kind 2 only; 0 is refused)
//   then one record per shape, in chain order:
//   2      point count n, u16
//   8 n    points, x and y as f32, in polygon order
//   24     box: min x, y, z and max x, y, z as f32
// A one-shape file is 4 + 2 + 8 n + 24 bytes. The cache flag and the chain
// links are not stored.

#include "navigation/ConvexShape.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace PathLib
{
    static_assert(sizeof(Vec2) == 8 && sizeof(AABB) == 24, "points and boxes are read and written whole");

    namespace
    {
        constexpr int32_t kOneShape = 1;
        constexpr int32_t kShapeCount = 2;
        constexpr uint32_t kBoxBytes = 24;

        // The shapes are drawn by their makers counter-clockwise; a convex
        // outline that runs the other way has some point strictly right of
        // the closing edge from its last point to its first.
        void MakeCounterClockwise(Polygon2D& points)
        {
            const uint32_t count = points.Count();
            if (count < 3)
                return;
            const Vec2 last = points[count - 1];
            const Vec2 first = points[0];
            for (uint32_t k = 1; k + 1 < count; ++k)
            {
                if (Cross(first - last, points[k] - last) < 0.0f)
                {
                    std::reverse(points.begin(), points.end());
                    return;
                }
            }
        }
    }

    std::unique_ptr<CConvexShape> ReadOccluderShapes(CFileSystem& fileSystem, const char* baseName)
    {
        char fileName[1024];
        const int length = std::snprintf(fileName, sizeof(fileName), "%s.occluder", baseName);
        if (length < 0 || length >= int(sizeof(fileName)))
        {
            ReportMessage("Occluder shapes \"%.64s...\" are not used: the name is too long", baseName);
            return nullptr;
        }
        FileReaderPtr reader = fileSystem.OpenRead(fileName, true);
        // Not every model has an obstacle outline: nothing to say.
        if (!reader->IsOpen())
            return nullptr;

        const uint32_t fileSize = reader->GetSize();
        uint32_t offset = 0;
        auto refuse = [&](const char* why) -> std::unique_ptr<CConvexShape> {
            ReportMessage("Occluder shapes \"%s\" are not used: %s", ShownFilePath(fileName).c_str(), why);
            return nullptr;
        };
        // Reads exactly `bytes` bytes or reports the file as cut short.
        auto take = [&](void* into, uint32_t bytes) {
            if (bytes > fileSize - offset || reader->Read(into, bytes) != bytes)
                return false;
            offset += bytes;
            return true;
        };

        int32_t kind = 0;
        if (!take(&kind, 4))
            return refuse("the file ends early");
        uint16_t shapeCount = 1;
        if (kind == kShapeCount)
        {
            if (!take(&shapeCount, 2))
                return refuse("the file ends early");
            if (shapeCount == 0)
                return refuse("it holds no shape");
        }
        else if (kind != kOneShape)
        {
            return refuse("unknown kind");
        }

        std::unique_ptr<CConvexShape> first;
        std::unique_ptr<CConvexShape>* link = &first;
        for (uint32_t s = 0; s < shapeCount; ++s)
        {
            uint16_t pointCount = 0;
            if (!take(&pointCount, 2))
                return refuse("the file ends early");
            // The count is checked against what is left before anything is
            // allocated for it.
            const uint32_t pointBytes = 8u * pointCount;
            if (pointBytes > fileSize - offset)
                return refuse("the file ends early");
            auto shape = std::make_unique<CConvexShape>();
            shape->points.Resize(pointCount);
            if (!take(shape->points.Data(), pointBytes))
                return refuse("the file ends early");
            if (!shape->RemoveDuplicatePoints() && shape->points.Count() < 3)
                return refuse("a shape has fewer than 3 distinct points");
            MakeCounterClockwise(shape->points);
            if (!take(&shape->box, kBoxBytes))
                return refuse("the file ends early");
            *link = std::move(shape);
            link = &(*link)->next;
        }
        return first;
    }

    bool WriteOccluderShapes(CFileSystem& fileSystem, const CConvexShape& first, const char* fileName)
    {
        const uint32_t shapeCount = first.CountChain();
        if (shapeCount > std::numeric_limits<uint16_t>::max())
            return false;
        for (const CConvexShape* shape = &first; shape != nullptr; shape = shape->next.get())
        {
            if (shape->points.Count() > std::numeric_limits<uint16_t>::max())
                return false;
        }
        FileWriterPtr writer = fileSystem.OpenWrite(fileName);
        if (!writer->IsOpen())
            return false;
        const bool header = shapeCount == 1
                                ? writer->WriteInt32(kOneShape) == 4
                                : writer->WriteInt32(kShapeCount) == 4 && writer->WriteInt16(uint16_t(shapeCount)) == 2;
        if (!header)
            return false;
        for (const CConvexShape* shape = &first; shape != nullptr; shape = shape->next.get())
        {
            const uint16_t pointCount = uint16_t(shape->points.Count());
            const uint32_t pointBytes = 8u * pointCount;
            if (writer->WriteInt16(pointCount) != 2 ||
                (pointBytes != 0 && writer->Write(shape->points.Data(), pointBytes) != pointBytes) ||
                writer->Write(&shape->box, kBoxBytes) != kBoxBytes)
                return false;
        }
        return true;
    }
}
