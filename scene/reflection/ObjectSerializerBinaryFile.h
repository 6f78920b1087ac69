#pragma once

// Binary object files: "CObj", version 1, the body (what the object writes,
// in call order), a type table of {type name, size} and the trailer {table
// offset, entry count}. Every property is stored with its name and type
// name, so a reader matches stored values to the current declarations by
// name and takes in records it no longer declares.
//
// Reading checks the file before anything is applied: the header, the
// trailer (table between byte 8 and the trailer, the entries fitting), the
// type table (every size within the body), and at each BeginProperties every
// record of the object against the body and the type table. A refused file
// or object leaves the destination as it was, is reported once through the
// message sink (file and reason), and everything read after it finds
// nothing.
//
// Writing completes the file in the destructor (type table and trailer).
// One thread uses a serializer; the stream is not shared while it lives.

#include "core/DynArray.h"
#include "core/String.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "scene/reflection/ObjectSerializer.h"

#include <cstdint>
#include <vector>

class CObjectSerializerBinaryFile : public IObjectSerializer
{
public:
    static constexpr uint32_t kVersion = 1;
    // Longest string record accepted.
    static constexpr uint32_t kMaxStringLength = CFileReaderContainer::kMaxStringLength;

    // Writing to writer (kept); valid when its file is open.
    explicit CObjectSerializerBinaryFile(FileWriterPtr writer);
    // Reading from reader (kept, read whole); valid when the header, trailer
    // and type table were accepted. name: the file's name in messages.
    CObjectSerializerBinaryFile(FileReaderPtr reader, const String& name);
    // Completes a file being written.
    ~CObjectSerializerBinaryFile() override;

    // Read right after construction; nothing may be written or read when
    // false.
    bool IsValid() const { return m_valid; }
    // Reading: false once the file or one of its objects was refused.
    bool IsIntact() const { return m_valid && !m_refused; }

    void BeginProperties(const TPropertyList& properties) override;
    void EndProperties() override;
    void WriteProperty(const void* object, const SPropertyDescription& property) override;
    void ReadProperty(CObject& object, const SPropertyDescription& property) override;
    void WriteString(const String& text) override;
    String ReadString() override;
    void WriteUInt(uint32_t value) override { WriteData(&value, 4); }
    void ReadUInt(uint32_t& value) override;
    void WriteInt(int32_t value) override { WriteData(&value, 4); }
    void ReadInt(int32_t& value) override;
    void WriteData(const void* data, uint32_t size) override;
    void ReadData(void* data, uint32_t size) override;
    // Reading: what is left of the body; 0 once refused.
    uint64_t GetRemainingBytes() const override
    {
        return m_refused || m_position > m_bodyEnd ? 0 : m_bodyEnd - m_position;
    }
    void BeginArray(const String& name, uint32_t count) override;
    void EndArray() override {}
    void BeginArrayElement(uint32_t index) override { WriteInt(int32_t(index)); }
    void BeginBlock(const String& name) override { WriteString(name); }
    void EndBlock() override {}
    uint32_t ReadBeginArray(const String& name) override;
    void ReadEndArray() override {}
    void ReadBeginArrayElement(uint32_t index) override;
    void ReadBeginBlock(const String& name) override { (void)name, (void)ReadString(); }
    void ReadEndBlock() override {}

    // For the value types: enters {type name, size} once.
    void AddType(const String& name, uint32_t size);
    // The stored value bytes at a value-buffer position (reading).
    const uint8_t* GetValue(uint32_t position) const { return m_valueBuffer.data() + position; }
    // String-value number index (reading); "" when out of range.
    const String& GetStringValue(uint32_t index) const;

private:
    struct STypeEntry
    {
        String name;
        uint32_t size;
    };
    struct SStoredProperty
    {
        String name;
        String type;
        uint32_t position;
        uint32_t size;
    };

    bool CheckLayout();
    // Reads a string record from the body; false (out unchanged) when it is
    // cut short or too long.
    bool TakeString(String& out);
    bool TakeBytes(void* out, uint32_t count);
    const STypeEntry* FindStoredType(const String& name) const;
    void Refuse(const char* reason);

    FileReaderPtr m_reader;
    FileWriterPtr m_writer;
    String m_fileName;
    TDynArray<STypeEntry> m_typeTable;            // sorted by name identity
    TDynArray<SStoredProperty> m_storedProperties;  // sorted by name identity
    // The reused value buffer: its size is the used part, its capacity kept.
    std::vector<uint8_t> m_valueBuffer;
    TDynArray<String> m_stringValues;
    // Reading: the whole file, the body's end (the table offset) and the
    // read position.
    std::vector<uint8_t> m_bytes;
    uint32_t m_bodyEnd = 0;
    uint32_t m_position = 0;
    bool m_valid = false;
    bool m_refused = false;
};
