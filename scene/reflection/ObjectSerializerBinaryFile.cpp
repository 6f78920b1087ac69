/*
 * Writes reflected objects straight to a binary file and reads them back from a copy of the file
 * held in memory. The layout is an 8-byte header, the body, a type table and an 8-byte trailer
 * that locates the table. The table is complete only after the last object, so the destructor
 * writes it, while a reader checks it before touching the body. For each object BeginProperties
 * takes in the stored records, ReadProperty looks them up by name and EndProperties drops them.
 * The first damage found sets m_refused, and from then on reads take nothing more from the bytes.
 */
#include "scene/reflection/ObjectSerializerBinaryFile.h"

#include "core/MessageSink.h"
#include "scene/graph/Object.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char kMagic[4] = {'C', 'O', 'b', 'j'};
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kTrailerSize = 8;
// The smallest type-table entry: an empty name's count and the size.
constexpr uint32_t kMinTypeEntry = 8;

uint32_t LoadU32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The first entry whose name is not before name (interned identity order).
// String and enum values are stored as string records, whatever the size
// in the type table says.
bool IsStringType(const String& name)
{
    return name == String("String") || name.GetText()[0] == '$';
}

template <typename Array>
auto LowerBound(Array& array, const String& name)
{
    return std::lower_bound(array.begin(), array.end(), name,
                            [](const auto& entry, const String& n) { return entry.name < n; });
}
template <typename Array>
auto UpperBound(Array& array, const String& name)
{
    return std::upper_bound(array.begin(), array.end(), name,
                            [](const String& n, const auto& entry) { return n < entry.name; });
}
} // namespace

CObjectSerializerBinaryFile::CObjectSerializerBinaryFile(FileWriterPtr writer) : m_writer(std::move(writer))
{
    // A writer that is not open gets no header and leaves m_valid unset.
    if (m_writer && m_writer->IsOpen())
    {
        const uint32_t version = kVersion;
        m_writer->Write(kMagic, 4);
        m_writer->Write(&version, 4);
        m_valid = true;
    }
}

CObjectSerializerBinaryFile::CObjectSerializerBinaryFile(FileReaderPtr reader, const String& name)
    : m_reader(std::move(reader)), m_fileName(name)
{
    if (!m_reader || !m_reader->IsOpen())
        return;
    // The file is taken whole, so every record is checked against the bytes
    // that are really there.
    const uint32_t size = m_reader->GetSize();
    uint8_t header[kHeaderSize] = {};
    // Magic and version are checked from the header alone, before memory for the whole file is
    // taken.
    m_reader->Seek(0);
    if (m_reader->Read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, kMagic, 4) != 0)
    {
        Refuse("not an object file");
        return;
    }
    if (LoadU32(header + 4) != kVersion)
    {
        Refuse("unknown version");
        return;
    }
    // Bounds the allocation below and lets CheckLayout subtract the trailer without wrapping: the
    // smallest size accepted is 16 bytes.
    if (size < kHeaderSize + kTrailerSize || size > CFileReaderContainer::kMaxPreloadSize)
    {
        Refuse("no trailer");
        return;
    }
    m_bytes.resize(size);
    std::memcpy(m_bytes.data(), header, kHeaderSize);
    if (m_reader->Read(m_bytes.data() + kHeaderSize, size - kHeaderSize) != size - kHeaderSize)
    {
        Refuse("short read");
        return;
    }
    if (!CheckLayout())
        return;
    // CheckLayout leaves m_position behind the type table, so it is set back to the start of the
    // body.
    m_valid = true;
    m_position = kHeaderSize;
}

// Reads the table with the same checked functions as the body, by letting m_bodyEnd stand at the
// table's end meanwhile. In a 100-byte file with its table at 80, tableEnd is 92, at most (92 -
// 80) / 8 = 1 entry fits and the body has 72 bytes.
bool CObjectSerializerBinaryFile::CheckLayout()
{
    const uint32_t size = uint32_t(m_bytes.size());
    const uint32_t tableOffset = LoadU32(m_bytes.data() + size - 8);
    const uint32_t count = LoadU32(m_bytes.data() + size - 4);
    const uint32_t tableEnd = size - kTrailerSize;
    if (tableOffset < kHeaderSize || tableOffset > tableEnd)
    {
        Refuse("type table outside the file");
        return false;
    }
    if (count > (tableEnd - tableOffset) / kMinTypeEntry)
    {
        Refuse("type table entries do not fit");
        return false;
    }
    const uint32_t bodySize = tableOffset - kHeaderSize;
    m_bodyEnd = tableEnd;
    m_position = tableOffset;
    m_typeTable.Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        STypeEntry entry{String(), 0};
        if (!TakeString(entry.name) || !TakeBytes(&entry.size, 4))
        {
            Refuse("damaged type table");
            return false;
        }
        if (entry.size > bodySize)
        {
            Refuse("type larger than the file");
            return false;
        }
        // Size 0 marks string values; a plain value of no bytes would be
        // read as if it were one.
        if (entry.size == 0 && !IsStringType(entry.name))
        {
            Refuse("type of no size");
            return false;
        }
        // Kept sorted because FindStoredType does a binary search. An entry repeating a name goes
        // behind the earlier one, which stays the one found.
        auto at = UpperBound(m_typeTable, entry.name);
        m_typeTable.Insert(uint32_t(at - m_typeTable.begin()), entry);
    }
    // From here on reads stop where the table starts.
    m_bodyEnd = tableOffset;
    return true;
}

// Only now are all the types known, so the table follows the body, and the trailer, written last,
// says where it starts and how many entries it has. The file is complete only once the serializer
// is destroyed.
CObjectSerializerBinaryFile::~CObjectSerializerBinaryFile()
{
    if (!m_writer)
        return;
    const uint32_t tableOffset = m_writer->IsOpen() ? uint32_t(m_writer->GetFile()->Tell()) : 0;
    for (const STypeEntry& entry : m_typeTable)
    {
        m_writer->WriteString(entry.name);
        m_writer->Write(&entry.size, 4);
    }
    const uint32_t trailer[2] = {tableOffset, m_typeTable.Count()};
    m_writer->Write(trailer, 8);
}

// Only the first reason is reported. With the pending records dropped, later ReadProperty calls
// find nothing and leave their fields alone.
void CObjectSerializerBinaryFile::Refuse(const char* reason)
{
    if (!m_refused)
        ReportRefusedFile("Object file", m_fileName.GetText(), "%s", reason);
    m_refused = true;
    m_storedProperties.Clear();
    m_stringValues.Clear();
    m_valueBuffer.clear();
}

bool CObjectSerializerBinaryFile::TakeBytes(void* out, uint32_t count)
{
    // Compares with the bytes left instead of adding to the position, which could wrap: at
    // position 20 of 30, a count of 0xFFFFFFFF would add up to 19 and pass, but it is more than
    // the 10 left. On failure neither out nor the position changes.
    if (m_refused || m_position > m_bodyEnd || count > m_bodyEnd - m_position)
        return false;
    if (count == 0)
        return true;
    std::memcpy(out, m_bytes.data() + m_position, count);
    m_position += count;
    return true;
}

bool CObjectSerializerBinaryFile::TakeString(String& out)
{
    if (m_refused || m_position > m_bodyEnd || m_bodyEnd - m_position < 4)
        return false;
    const uint32_t length = LoadU32(m_bytes.data() + m_position);
    // The position moves only when the whole string is there; a three-character text takes 4 + 3 =
    // 7 bytes.
    if (length > kMaxStringLength || length > m_bodyEnd - m_position - 4)
        return false;
    out = String(reinterpret_cast<const char*>(m_bytes.data() + m_position + 4), int32_t(length));
    m_position += 4 + length;
    return true;
}

const CObjectSerializerBinaryFile::STypeEntry* CObjectSerializerBinaryFile::FindStoredType(const String& name) const
{
    auto found = LowerBound(m_typeTable, name);
    return found != m_typeTable.end() && found->name == name ? found : nullptr;
}

void CObjectSerializerBinaryFile::AddType(const String& name, uint32_t size)
{
    // The first size given for a name stands; later ones are ignored.
    if (FindStoredType(name) != nullptr)
        return;
    auto at = UpperBound(m_typeTable, name);
    m_typeTable.Insert(uint32_t(at - m_typeTable.begin()), STypeEntry{name, size});
}

const String& CObjectSerializerBinaryFile::GetStringValue(uint32_t index) const
{
    return index < m_stringValues.Count() ? m_stringValues[index] : String::Empty();
}

void CObjectSerializerBinaryFile::BeginProperties(const TPropertyList& properties)
{
    if (m_writer)
    {
        WriteUInt(properties.Count());
        return;
    }
    uint32_t count = 0;
    if (!m_valid || m_refused || !TakeBytes(&count, 4))
        return;
    // Every record is taken in before any is applied: a damaged one refuses
    // the object whole.
    for (uint32_t i = 0; i < count; ++i)
    {
        SStoredProperty record{String(), String(), 0, 0};
        if (!TakeString(record.name) || !TakeString(record.type))
        {
            Refuse("damaged property record");
            return;
        }
        const STypeEntry* type = FindStoredType(record.type);
        if (type == nullptr)
        {
            // Its value's length is unknown: the rest of the file cannot be
            // followed.
            Refuse("property of a type missing from the type table");
            return;
        }
        if (IsStringType(record.type))
        {
            String value;
            if (!TakeString(value))
            {
                Refuse("damaged string value");
                return;
            }
            // For strings, position is an index into m_stringValues and size stays 0; for other
            // values it is a byte offset into m_valueBuffer. An offset, unlike a pointer, stays
            // right when the buffer moves as it grows.
            record.position = m_stringValues.Count();
            m_stringValues.PushBack(value);
        }
        else
        {
            const size_t used = m_valueBuffer.size();
            if (type->size > m_bodyEnd - m_position)
            {
                Refuse("value past the end of the data");
                return;
            }
            // Reserves ahead so that many small values do not each reallocate: capacity 24 with 20
            // used and 12 more to come reserves 2 * (24 + 12) = 72.
            if (used + type->size > m_valueBuffer.capacity())
                m_valueBuffer.reserve(2 * (m_valueBuffer.capacity() + type->size));
            m_valueBuffer.resize(used + type->size);
            TakeBytes(m_valueBuffer.data() + used, type->size);
            record.position = uint32_t(used);
            record.size = type->size;
        }
        // Sorted by name for the binary search in ReadProperty; of two records with one name, the
        // first in the file is found.
        auto at = UpperBound(m_storedProperties, record.name);
        m_storedProperties.Insert(uint32_t(at - m_storedProperties.begin()), record);
    }
}

void CObjectSerializerBinaryFile::EndProperties()
{
    // BeginProperties appends without clearing, so records left here would be found by the next
    // object.
    m_storedProperties.Clear();
    m_valueBuffer.clear();
    m_stringValues.Clear();
}

void CObjectSerializerBinaryFile::WriteProperty(const void* object, const SPropertyDescription& property)
{
    if (m_writer && property.type != nullptr)
        property.type->Write(*this, object, property);
}

// Leaves the field as it is when its name was not stored, or when the type name agrees but the
// size differs, such as 4 stored bytes for a type that now takes 8. Size 0 marks a string value
// and passes the size test.
void CObjectSerializerBinaryFile::ReadProperty(CObject& object, const SPropertyDescription& property)
{
    if (property.type == nullptr)
        return;
    auto found = LowerBound(m_storedProperties, property.name);
    if (found == m_storedProperties.end() || found->name != property.name)
        return;
    if (found->type == property.type->GetName())
    {
        if (found->size == property.type->GetSize() || found->size == 0)
            property.type->Read(*this, &object, property, found->position);
        return;
    }
    // The property changed its type since it was written, so the object decides what to do. For a
    // stored string it gets a null pointer and size 0, not the text.
    object.ConvertProperty(property, found->type, found->size != 0 ? GetValue(found->position) : nullptr,
                           found->size);
}

void CObjectSerializerBinaryFile::WriteString(const String& text)
{
    if (m_writer)
        m_writer->WriteString(text);
}

String CObjectSerializerBinaryFile::ReadString()
{
    String text;
    TakeString(text);
    return text;
}

void CObjectSerializerBinaryFile::ReadUInt(uint32_t& value)
{
    // Zeroed first, so a failed read gives 0 and not the caller's earlier value.
    value = 0;
    TakeBytes(&value, 4);
}

void CObjectSerializerBinaryFile::ReadInt(int32_t& value)
{
    value = 0;
    TakeBytes(&value, 4);
}

void CObjectSerializerBinaryFile::WriteData(const void* data, uint32_t size)
{
    if (m_writer)
        m_writer->Write(data, size);
}

void CObjectSerializerBinaryFile::ReadData(void* data, uint32_t size)
{
    if (m_refused || m_position >= m_bodyEnd)
        return;
    // A short body gives what it has without refusing the file: with 10 bytes asked for and 6
    // left, the last 4 bytes of data keep their old contents.
    const uint32_t count = std::min(size, m_bodyEnd - m_position);
    TakeBytes(data, count);
}

void CObjectSerializerBinaryFile::BeginArray(const String& name, uint32_t count)
{
    WriteString(name);
    WriteUInt(count);
}

uint32_t CObjectSerializerBinaryFile::ReadBeginArray(const String& name)
{
    String stored;
    // Arrays are not searched for: the stored name is consumed even when it differs, so arrays
    // must be read in the order they were written.
    if (!TakeString(stored) || stored != name)
        return 0;
    int32_t count = 0;
    ReadInt(count);
    // Read as signed, so a stored count of 0x80000000 or more turns negative and ends here as
    // well.
    if (count <= 0)
        return 0;
    // Every element starts with its 4-byte index: a larger count than the
    // body can hold is damage, not a long loop over nothing.
    if (uint32_t(count) > (m_bodyEnd - m_position) / 4)
    {
        Refuse("array count larger than the data");
        return 0;
    }
    return uint32_t(count);
}

void CObjectSerializerBinaryFile::ReadBeginArrayElement(uint32_t index)
{
    (void)index;
    // Elements come in file order, so the stored index is only stepped over to reach the element's
    // data.
    int32_t ignored = 0;
    ReadInt(ignored);
}
