/*
 * Gives the scene tests a type registry, a way to turn objects into file bytes and back, and a
 * canvas that can be inspected. RegistryTest builds the registry before a test and shuts it down
 * afterwards, and AddProperty looks up types in such a registry to describe fields in a hand-made
 * list. WriteObjectFile and ReadObjectFile both pass through a real scratch file held by
 * STempFile, so a test can alter the bytes between writing and reading. CRecordingCanvas works
 * apart from these and turns draw calls into text lines in call order.
 */
#pragma once

// Shared pieces of the scene tests: a built registry, in-memory object
// files and a recording graph canvas.

#include <gtest/gtest.h>

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileStd.h"
#include "filesystem/FileWriterContainer.h"
#include "scene/graph/GraphCanvas.h"
#include "scene/graph/Object.h"
#include "scene/reflection/ObjectSerializerBinaryFile.h"
#include "scene/reflection/RTTIRegistry.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { registry.Init(); }
    void TearDown() override { registry.Shutdown(); }

    template <typename T>
    std::unique_ptr<T> Create(const char* className)
    {
        CObject* object = registry.CreateObject(String(className));
        T* typed = dynamic_cast<T*>(object);
        // A null cast means an unknown class name or an object of another type. In the second case
        // the object would leak without the delete; in the first, deleting null does nothing.
        if (typed == nullptr)
            delete object;
        return std::unique_ptr<T>(typed);
    }

    CRTTIRegistry registry;
};

// Appends a property of the registered type typeName for owner's field.
inline void AddProperty(TPropertyList& list, const CRTTIRegistry& registry, const CObject& owner, const char* name,
                        const char* typeName, const void* field)
{
    SPropertyDescription property;
    property.name = String(name);
    property.type = registry.FindType(String(typeName));
    // The offset is relative to owner, so the finished list also fits other objects of the same
    // class. The flags and range are not set here.
    property.offset = FieldOffset(owner, field);
    list.PushBack(property);
}

// A scratch file for the binary serializer (removed at destruction).
struct STempFile
{
    STempFile()
    {
        std::random_device random;
        // Two random numbers make it unlikely that test processes running side by side share a
        // file. This picks a name and creates nothing.
        path = std::filesystem::temp_directory_path() /
               ("corv_scene_" + std::to_string(random()) + std::to_string(random()) + ".bin");
    }
    ~STempFile()
    {
        std::error_code ec;
        // The error_code form reports failure without throwing, which matters in a destructor, and
        // a file that does not exist is no error.
        std::filesystem::remove(path, ec);
    }
    FileWriterPtr Writer() const
    {
        auto* file = new CFileStd();
        file->OpenWrite(String(path.string().c_str()), false);
        return FileWriterPtr(new CFileWriterContainer(file));
    }
    FileReaderPtr Reader() const
    {
        auto* file = new CFileStd();
        file->OpenRead(String(path.string().c_str()));
        return FileReaderPtr(new CFileReaderContainer(file));
    }
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void SetBytes(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path path;
};

// The file that object's Write makes.
inline std::vector<uint8_t> WriteObjectFile(const CObject& object)
{
    STempFile file;
    {
        // The inner scope destroys the writer before Bytes opens the same path, so the read starts
        // after writing has ended.
        CObjectSerializerBinaryFile writer(file.Writer());
        object.Write(writer);
    }
    return file.Bytes();
}

// Reads object's properties from bytes (the class name first, as a loader
// does); false when the file was refused.
inline bool ReadObjectFile(const std::vector<uint8_t>& bytes, CObject& object)
{
    STempFile file;
    file.SetBytes(bytes);
    CObjectSerializerBinaryFile reader(file.Reader(), String("test.bin"));
    if (!reader.IsValid())
        return false;
    // Moves past the class name at the front; without this, Read would start at the name instead
    // of the data after it. The name is not compared with object's class.
    reader.ReadString();
    object.Read(reader);
    return reader.IsIntact();
}

// Records what items draw, one line per call.
class CRecordingCanvas : public IGraphCanvas
{
public:
    float zoom = 1.0f;
    float charWidth = 6.0f;
    std::vector<std::string> calls;

    float GetZoom() const override { return zoom; }
    // Width is the character count times charWidth, so five characters measure 30 at the default,
    // whatever the zoom.
    float MeasureText(const String& text) const override { return float(text.Length()) * charWidth; }
    void FillRect(const Vec2& a, const Vec2& b, uint32_t c) override { Add("FillRect", a, b, c); }
    void DrawRect(const Vec2& a, const Vec2& b, uint32_t c) override { Add("DrawRect", a, b, c); }
    void DrawLine(const Vec2& a, const Vec2& b, uint32_t c) override { Add("DrawLine", a, b, c); }
    void DrawCurve(const Vec2& a, const Vec2& b, const Vec2&, const Vec2&, uint32_t steps, float arrowAt,
                   const Vec2&, uint32_t c) override
    {
        Add("DrawCurve", a, b, c);
        // Extends the line that Add has just pushed, so Add must come first. A negative arrowAt
        // records no arrow.
        calls.back() += " steps " + std::to_string(steps) + (arrowAt >= 0.0f ? " arrow" : "");
    }
    void DrawArrowHead(const Vec2& p, const Vec2& d, const Vec2&, uint32_t c) override { Add("Arrow", p, d, c); }
    void FillCircle(const Vec2& p, float r, uint32_t c) override { Add("FillCircle", p, Vec2(r, r), c); }
    void DrawCircle(const Vec2& p, float r, uint32_t c) override { Add("DrawCircle", p, Vec2(r, r), c); }
    void DrawText(const String& text, const Vec2& p, float, uint32_t c) override
    {
        Add("Text", p, p, c);
        calls.back() += std::string(" '") + text.GetText() + "'";
    }

private:
    void Add(const char* what, const Vec2& a, const Vec2& b, uint32_t colour)
    {
        char line[160];
        // A FillRect from (0,0) to (10,2.5) in 0xFF00FF00 becomes "FillRect (0,0) (10,2.5)
        // FF00FF00". The %g format keeps six significant digits, so values that differ beyond that
        // record the same text.
        std::snprintf(line, sizeof line, "%s (%g,%g) (%g,%g) %08X", what, a.x, a.y, b.x, b.y, colour);
        calls.push_back(line);
    }
};
