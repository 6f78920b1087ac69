/*
 * Reads and writes the binary sound project and sound bank formats. A read runs through one
 * FormatReader, which tracks the bytes consumed, bounds record counts by the bytes left and keeps
 * the first reason for a failure. The tables come in a fixed order, and references between them
 * are checked once the table they point into has been read. A failed read returns false and may
 * leave the output partly filled. The writers emit the same fields in the same order without
 * checking them, so a change to a record must be made in its reader, its writer and its size
 * constant together.
 */
#include "platform/audio/SoundFileFormat.h"

#include <cmath>
#include <cstring>

namespace audio
{

bool MemorySoundFileInput::Read(void* destination, uint32_t n)
{
    // m_offset stays at or below m_size, so the subtraction cannot wrap, whereas m_offset + n
    // could. A refused read moves nothing.
    if (n > m_size - m_offset)
        return false;
    // memcpy must not be given null pointers even for zero bytes, and an empty buffer may have
    // one.
    if (n)
        std::memcpy(destination, m_bytes + m_offset, n);
    m_offset += n;
    return true;
}

namespace
{
    // Bytes one record takes in the file, used to bound the counts before the tables are
    // allocated. Each must equal the sum of the fields its reader takes: a parameter is seven
    // 4-byte values, hence 28. Too large a value refuses valid files, too small a one lets through
    // counts that cannot fit.
    constexpr uint32_t kCategorySize = 12;
    constexpr uint32_t kPresetSize = 4 + sizeof(REVERB_PROPERTIES);
    constexpr uint32_t kGroupSize = 16;
    constexpr uint32_t kUserPropertySize = 12;
    constexpr uint32_t kParameterSize = 28;
    constexpr uint32_t kPointSize = 8;
    constexpr uint32_t kSoundSize = 8;
    constexpr uint32_t kVariationSize = 8;
    constexpr uint32_t kEventSize = 32 + 4 * EVENT_PROPERTY_COUNT;
    constexpr uint32_t kBankSize = 4;
    constexpr uint32_t kSampleSize = 44;
    constexpr uint32_t kSyncPointSize = 8;
    // An event's parameters are addressed by 4 bits of its handles.
    constexpr uint32_t kMaxParameters = 16;

    // Reads values from the input, keeping count of the bytes consumed so
    // that each count can be checked against what the file still holds.
    class FormatReader
    {
    public:
        FormatReader(ISoundFileInput& input, uint64_t fileSize, std::string& reason)
            : m_input(input), m_fileSize(fileSize), m_reason(reason)
        {
        }

        bool Fail(const std::string& why)
        {
            // The first reason wins, so the detailed message of an inner check survives when the
            // caller fails again with a broader one. Because of this the string must be empty when
            // a read begins.
            if (m_reason.empty())
                m_reason = why;
            return false;
        }
        uint64_t Offset() const { return m_offset; }
        uint64_t Remaining() const { return m_fileSize - m_offset; }

        bool Bytes(void* destination, uint64_t n, const char* what)
        {
            // The bounds come first, so the input is not asked for bytes past the stated file
            // size. The 32-bit limit is there because Read takes a uint32_t and the cast would
            // drop the upper bits.
            if (n > Remaining() || n > 0xFFFFFFFFu || !m_input.Read(destination, uint32_t(n)))
                return Fail(std::string("truncated ") + what);
            m_offset += n;
            return true;
        }
        bool U32(uint32_t& value, const char* what) { return Bytes(&value, 4, what); }
        bool I32(int32_t& value, const char* what) { return Bytes(&value, 4, what); }
        bool F32(float& value, const char* what)
        {
            if (!Bytes(&value, 4, what))
                return false;
            // Refuses infinities as well as NaN. Range checks further on, such as the one on a
            // category's volume, rely on this, since comparisons with a NaN are false and would
            // let it pass.
            return std::isfinite(value) || Fail(std::string("a value that is not a number in ") + what);
        }
        // A record count, refused unless that many records fit in the rest.
        bool Count(uint32_t& count, uint32_t recordSize, const char* what)
        {
            if (!U32(count, what))
                return false;
            // The product needs 64 bits: 0x40000000 records of 12 bytes would wrap to 0 in 32 bits
            // and pass. The check also keeps a damaged count from causing a huge resize in the
            // caller.
            if (uint64_t(count) * recordSize > Remaining())
                return Fail(std::string("the count of ") + what + " exceeds the file");
            return true;
        }
        bool Strings(SoundStringTable& table)
        {
            uint32_t size = 0;
            if (!Count(size, 1, "string table"))
                return false;
            std::vector<char> bytes(size);
            if (!Bytes(bytes.data(), size, "string table"))
                return false;
            return table.Assign(bytes.data(), size) || Fail("the string table is not terminated");
        }

    private:
        ISoundFileInput& m_input;
        uint64_t m_fileSize;
        uint64_t m_offset = 0;
        std::string& m_reason;
    };

    bool Header(FormatReader& in, uint32_t magic)
    {
        uint32_t got = 0;
        uint32_t version = 0;
        if (!in.U32(got, "header") || !in.U32(version, "header"))
            return false;
        if (got != magic)
            return in.Fail("not a sound file of this kind");
        // The match is exact, so raising kSoundFileVersion makes files written before it
        // unreadable.
        if (version != kSoundFileVersion)
            return in.Fail("unsupported version " + std::to_string(version));
        return true;
    }

    bool InRange(uint32_t first, uint32_t count, size_t size)
    {
        // Adding first and count could wrap: 0xFFFFFFFF + 2 is 1 in 32 bits. An empty range passes
        // even when first equals size, one past the last record.
        return first <= size && count <= size - first;
    }

    // A name that is one component of an event path.
    bool PathName(std::string_view name)
    {
        return !name.empty() && name.find('/') == std::string_view::npos;
    }

    bool StringRef(FormatReader& in, const SoundStringTable& strings, uint32_t offset, const char* what)
    {
        // Must be tested before Text is called with the offset; the callers rely on || stopping at
        // the first failure for that.
        return offset < strings.Bytes().size() || in.Fail(std::string("a string offset out of range in ") + what);
    }

    bool ReadUserProperties(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kUserPropertySize, "user properties"))
            return false;
        out.userProperties.resize(count);
        for (UserPropertyRecord& record : out.userProperties)
        {
            if (!in.U32(record.name, "user properties") || !in.U32(record.type, "user properties") ||
                !in.U32(record.value, "user properties"))
                return false;
            if (!StringRef(in, out.strings, record.name, "user properties") || out.Text(record.name).empty())
                return in.Fail("a user property without a name");
            if (record.type == USERPROPERTY_STRING)
            {
                if (!StringRef(in, out.strings, record.value, "user properties"))
                    return false;
            }
            else if (record.type == USERPROPERTY_FLOAT)
            {
                float value;
                // value holds the raw 32 bits whatever the type is, and U32 does no float check,
                // so the bits are reinterpreted here to refuse infinities and NaN.
                std::memcpy(&value, &record.value, 4);
                if (!std::isfinite(value))
                    return in.Fail("a user property that is not a number");
            }
            else if (record.type != USERPROPERTY_INT)
                return in.Fail("a user property of unknown type");
        }
        return true;
    }

    bool ReadCategories(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kCategorySize, "categories"))
            return false;
        out.categories.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            CategoryRecord& record = out.categories[i];
            if (!in.U32(record.name, "categories") || !in.U32(record.parent, "categories") ||
                !in.F32(record.volume, "categories"))
                return false;
            if (!StringRef(in, out.strings, record.name, "categories"))
                return false;
            std::string_view name = out.Text(record.name);
            if (!PathName(name) || name == "master")
                return in.Fail("a category name that is empty, holds a '/' or is \"master\"");
            // Record 0 can therefore have no parent, a chain of parents moves to ever lower
            // indices, and cycles cannot occur. Code that walks the table forward meets a parent
            // before its children.
            if (record.parent != kNoIndex && record.parent >= i)
                return in.Fail("a category whose parent does not come before it");
            if (record.volume < 0.0f || record.volume > 1.0f)
                return in.Fail("a category volume outside 0 to 1");
            for (uint32_t j = 0; j < i; ++j)
                if (out.categories[j].name == record.name)
                    return in.Fail("the category \"" + std::string(name) + "\" twice");
        }
        return true;
    }

    // Overload resolution picks the reader from the field's declared type, so float fields get the
    // finite check and integers do not.
    bool ReadField(FormatReader& in, float& value) { return in.F32(value, "reverb presets"); }
    bool ReadField(FormatReader& in, int32_t& value) { return in.I32(value, "reverb presets"); }
    bool ReadField(FormatReader& in, uint32_t& value) { return in.U32(value, "reverb presets"); }

    bool ReadReverb(FormatReader& in, REVERB_PROPERTIES& record)
    {
// Expands to one read per field, in the order of AUDIO_REVERB_FIELDS. WriteSoundProject writes the
// struct in one piece, so that order must match the struct's layout, without padding.
#define AUDIO_REVERB_READ(kind, field)     \
    if (!ReadField(in, record.field)) \
        return false;
        AUDIO_REVERB_FIELDS(AUDIO_REVERB_READ)
#undef AUDIO_REVERB_READ
        return true;
    }

    bool ReadPresets(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kPresetSize, "reverb presets"))
            return false;
        out.presets.resize(count);
        for (ReverbPresetRecord& record : out.presets)
        {
            if (!in.U32(record.name, "reverb presets") || !ReadReverb(in, record.properties))
                return false;
            if (!StringRef(in, out.strings, record.name, "reverb presets") || out.Text(record.name).empty())
                return in.Fail("a reverb preset without a name");
        }
        return true;
    }

    bool ReadGroups(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kGroupSize, "groups"))
            return false;
        if (count > 0x10000)
            return in.Fail("more than 65536 groups");
        out.groups.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            GroupRecord& record = out.groups[i];
            // The user property range is stored unchecked here because that table comes later in
            // the file; ReadEvents checks it at its end.
            if (!in.U32(record.name, "groups") || !in.U32(record.parent, "groups") ||
                !in.U32(record.firstUserProperty, "groups") || !in.U32(record.userPropertyCount, "groups"))
                return false;
            if (!StringRef(in, out.strings, record.name, "groups") || !PathName(out.Text(record.name)))
                return in.Fail("a group name that is empty or holds a '/'");
            if (record.parent != kNoIndex && record.parent >= i)
                return in.Fail("a group whose parent does not come before it");
        }
        return true;
    }

    bool CurveIsOrdered(const CurvePoint* points, uint32_t count)
    {
        // Equal x values are allowed, which lets a curve step. With zero or one point the loop
        // does not run, so points is not touched.
        for (uint32_t i = 1; i < count; ++i)
            if (points[i].x < points[i - 1].x)
                return false;
        return true;
    }

    bool ReadParameters(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kParameterSize, "parameters"))
            return false;
        out.parameters.resize(count);
        for (ParameterRecord& record : out.parameters)
        {
            if (!in.U32(record.name, "parameters") || !in.F32(record.minimum, "parameters") ||
                !in.F32(record.maximum, "parameters") || !in.F32(record.initial, "parameters") ||
                !in.U32(record.firstPoint, "parameters") || !in.U32(record.volumePointCount, "parameters") ||
                !in.U32(record.pitchPointCount, "parameters"))
                return false;
            if (!StringRef(in, out.strings, record.name, "parameters") || out.Text(record.name).empty())
                return in.Fail("a parameter without a name");
            if (record.minimum > record.maximum || record.initial < record.minimum || record.initial > record.maximum)
                return in.Fail("a parameter whose range is inverted or misses its initial value");
        }
        uint32_t points = 0;
        if (!in.Count(points, kPointSize, "curve points"))
            return false;
        out.curvePoints.resize(points);
        for (CurvePoint& point : out.curvePoints)
            if (!in.F32(point.x, "curve points") || !in.F32(point.y, "curve points"))
                return false;
        // The parameters share one point table, which follows their records in the file, so their
        // ranges can be checked only now.
        for (const ParameterRecord& record : out.parameters)
        {
            // Summed in 64 bits, because 0xFFFFFFFF + 1 would wrap to 0 and look like an empty
            // range.
            uint64_t used = uint64_t(record.volumePointCount) + record.pitchPointCount;
            if (used > 0xFFFFFFFFu || !InRange(record.firstPoint, uint32_t(used), points))
                return in.Fail("a parameter's curve outside the point table");
            // The volume points come first and the pitch points follow: firstPoint 10 with 3 and 2
            // points means 10 to 12 for volume and 13 to 14 for pitch. Each run is checked by
            // itself, as x may start over where the second begins.
            const CurvePoint* first = out.curvePoints.data() + record.firstPoint;
            if (!CurveIsOrdered(first, record.volumePointCount) ||
                !CurveIsOrdered(first + record.volumePointCount, record.pitchPointCount))
                return in.Fail("a curve whose points are not in order");
        }
        return true;
    }

    bool ReadSounds(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kSoundSize, "sounds"))
            return false;
        out.sounds.resize(count);
        for (SoundRecord& record : out.sounds)
            if (!in.U32(record.firstVariation, "sounds") || !in.U32(record.variationCount, "sounds"))
                return false;
        uint32_t variations = 0;
        if (!in.Count(variations, kVariationSize, "variations"))
            return false;
        out.variations.resize(variations);
        for (VariationRecord& record : out.variations)
            if (!in.U32(record.bank, "variations") || !in.U32(record.sample, "variations"))
                return false;
        // Runs after the variations are loaded, since the ranges are measured against their count.
        // The bank index in each variation is checked in ReadBanks, where the bank list is known.
        for (const SoundRecord& record : out.sounds)
            if (record.variationCount == 0 || !InRange(record.firstVariation, record.variationCount, variations))
                return in.Fail("a sound without variations or outside the variation table");
        return true;
    }

    bool CheckProperties(FormatReader& in, const EventRecord& record)
    {
        for (int32_t slot = 0; slot < EVENT_PROPERTY_COUNT; ++slot)
        {
            const EventPropertyInfo& info = kEventProperties[slot];
            float value = record.properties[slot];
            // Negated so that a NaN, for which both comparisons are false, is refused as well.
            if (!(value >= info.minValue && value <= info.maxValue))
                return in.Fail(std::string("the property ") + info.name + " out of range");
        }
        int32_t mode = int32_t(record.properties[EVENTPROPERTY_MODE_SLOT]);
        if (mode != MODE_2D && mode != MODE_3D)
            return in.Fail("an event mode that is neither 2D nor 3D");
        float minimum = record.properties[EVENTPROPERTY_3D_MINDISTANCE_SLOT];
        float maximum = record.properties[EVENTPROPERTY_3D_MAXDISTANCE_SLOT];
        if (!(maximum > 0.0f) || minimum > maximum)
            return in.Fail("3D distances that are not 0 <= min <= max, max > 0");
        if (record.properties[EVENTPROPERTY_3D_CONEINSIDEANGLE_SLOT] >
            record.properties[EVENTPROPERTY_3D_CONEOUTSIDEANGLE_SLOT])
            return in.Fail("a cone whose inside angle exceeds its outside angle");
        return true;
    }

    // Needs the groups, categories, user properties, parameters and sounds to be loaded, since an
    // event holds indices into them.
    bool ReadEvents(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kEventSize, "events"))
            return false;
        if (count > 0x10000)
            return in.Fail("more than 65536 events");
        out.events.resize(count);
        for (EventRecord& record : out.events)
        {
            // The order of these pointers is the order in the file, and WriteSoundProject lists
            // the same eight fields. Reordering one side alone would swap values without a read
            // error.
            uint32_t* fields[] = {&record.name,       &record.group,
                                  &record.category,   &record.sound,
                                  &record.firstUserProperty, &record.userPropertyCount,
                                  &record.firstParameter,    &record.parameterCount};
            for (uint32_t* field : fields)
                if (!in.U32(*field, "events"))
                    return false;
            // The type in kEventProperties decides how the 4 bytes are read. Integers become
            // floats, which hold whole numbers exactly up to 16777216; WriteSoundProject converts
            // them back.
            for (int32_t slot = 0; slot < EVENT_PROPERTY_COUNT; ++slot)
            {
                if (kEventProperties[slot].type == 'f')
                {
                    if (!in.F32(record.properties[slot], "events"))
                        return false;
                }
                else
                {
                    int32_t value = 0;
                    if (!in.I32(value, "events"))
                        return false;
                    record.properties[slot] = float(value);
                }
            }
            if (!StringRef(in, out.strings, record.name, "events") || !PathName(out.Text(record.name)))
                return in.Fail("an event name that is empty or holds a '/'");
            if (record.group >= out.groups.size())
                return in.Fail("an event outside the group table");
            // A category is optional, unlike the group and the sound: kNoIndex passes.
            if (record.category != kNoIndex && record.category >= out.categories.size())
                return in.Fail("an event outside the category table");
            if (record.sound >= out.sounds.size())
                return in.Fail("an event outside the sound table");
            if (!InRange(record.firstUserProperty, record.userPropertyCount, out.userProperties.size()))
                return in.Fail("an event's user properties outside their table");
            if (!InRange(record.firstParameter, record.parameterCount, out.parameters.size()) ||
                record.parameterCount > kMaxParameters)
                return in.Fail("an event's parameters outside their table or more than 16");
            if (!CheckProperties(in, record))
                return false;
        }
        // ReadGroups could not test these ranges, because the user properties follow the groups in
        // the file.
        for (const GroupRecord& group : out.groups)
            if (!InRange(group.firstUserProperty, group.userPropertyCount, out.userProperties.size()))
                return in.Fail("a group's user properties outside their table");
        return true;
    }

    // A bank named by a project is a plain file name beside it.
    bool PlainFileName(std::string_view name)
    {
        // Refuses separators, a drive colon and the two directory names, so that the name cannot
        // lead out of the project's folder.
        return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
    }

    bool ReadBanks(FormatReader& in, SoundProjectData& out)
    {
        uint32_t count = 0;
        if (!in.Count(count, kBankSize, "banks"))
            return false;
        out.banks.resize(count);
        for (BankRecord& record : out.banks)
        {
            if (!in.U32(record.file, "banks"))
                return false;
            if (!StringRef(in, out.strings, record.file, "banks") || !PlainFileName(out.Text(record.file)))
                return in.Fail("a bank that is not a plain file name");
        }
        // The bank list is the last table, so this is the first point at which the variations'
        // bank indices can be tested.
        for (const VariationRecord& variation : out.variations)
            if (variation.bank >= count)
                return in.Fail("a variation outside the bank list");
        return true;
    }

    // Appends little-endian values.
    class FormatWriter
    {
    public:
        void U32(uint32_t value) { Bytes(&value, 4); }
        void I32(int32_t value) { Bytes(&value, 4); }
        void F32(float value) { Bytes(&value, 4); }
        // Copies the bytes as they lie in memory, which gives little-endian output on a
        // little-endian machine; FormatReader reads the same way.
        void Bytes(const void* from, size_t n)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(from);
            m_bytes.insert(m_bytes.end(), bytes, bytes + n);
        }
        void Strings(const SoundStringTable& table)
        {
            U32(uint32_t(table.Bytes().size()));
            Bytes(table.Bytes().data(), table.Bytes().size());
        }
        // Not const, so that the writers can move the finished buffer out; WriteSoundBank also
        // reads its size midway to place the sample data.
        std::vector<uint8_t>& Result() { return m_bytes; }

    private:
        std::vector<uint8_t> m_bytes;
    };
}

bool ReadSoundProject(ISoundFileInput& input, uint64_t fileSize, SoundProjectData& out, std::string& reason)
{
    // Fail keeps an existing reason, so text left from an earlier read would hide the new one.
    reason.clear();
    FormatReader in(input, fileSize, reason);
    if (!Header(in, kProjectMagic) || !in.Strings(out.strings) || !in.U32(out.name, "header"))
        return false;
    if (!StringRef(in, out.strings, out.name, "header") || !PathName(out.Text(out.name)))
        return in.Fail("a project name that is empty or holds a '/'");
    // This is the order of the tables in the file, and later readers check against tables the
    // earlier ones filled. The || chain stops at the first failure, so no table is read from a
    // wrong position.
    if (!ReadCategories(in, out) || !ReadPresets(in, out) || !ReadGroups(in, out) || !ReadUserProperties(in, out) ||
        !ReadParameters(in, out) || !ReadSounds(in, out) || !ReadEvents(in, out) || !ReadBanks(in, out))
        return false;
    // The tables must account for the whole file; leftover bytes point to a count or record size
    // that does not match.
    if (in.Remaining() != 0)
        return in.Fail("bytes after the bank list");
    return true;
}

bool ReadSoundBank(ISoundFileInput& input, uint64_t fileSize, SoundBankData& out, std::string& reason)
{
    reason.clear();
    FormatReader in(input, fileSize, reason);
    if (!Header(in, kBankMagic) || !in.Strings(out.strings))
        return false;
    uint32_t count = 0;
    if (!in.Count(count, kSampleSize, "samples"))
        return false;
    if (count > 0x10000)
        return in.Fail("more than 65536 samples");
    out.samples.resize(count);
    for (SampleRecord& record : out.samples)
    {
        // File order again, shared with WriteSoundBank: eleven values of 4 bytes make up the 44 of
        // kSampleSize.
        uint32_t* fields[] = {&record.name,      &record.format,         &record.channels,
                              &record.rate,      &record.frames,         &record.loopStart,
                              &record.loopEnd,   &record.firstSyncPoint, &record.syncPointCount,
                              &record.offset,    &record.size};
        for (uint32_t* field : fields)
            if (!in.U32(*field, "samples"))
                return false;
    }
    uint32_t syncCount = 0;
    if (!in.Count(syncCount, kSyncPointSize, "sync points"))
        return false;
    out.syncPoints.resize(syncCount);
    for (SyncPointRecord& record : out.syncPoints)
    {
        if (!in.U32(record.name, "sync points") || !in.U32(record.frame, "sync points"))
            return false;
        if (!StringRef(in, out.strings, record.name, "sync points"))
            return false;
    }
    // The sample records are checked only after the sync points are read, because they refer to
    // that table and because sample data may not begin before the tables end.
    uint64_t tablesEnd = in.Offset();
    for (const SampleRecord& record : out.samples)
    {
        if (!StringRef(in, out.strings, record.name, "samples"))
            return false;
        if (record.format != SOUND_FORMAT_PCM16 && record.format != SOUND_FORMAT_PCMFLOAT &&
            record.format != SOUND_FORMAT_VORBIS)
            return in.Fail("a sample of unknown format " + std::to_string(record.format));
        if (record.channels < 1 || record.channels > uint32_t(MAX_INPUT_CHANNELS))
            return in.Fail("a sample with " + std::to_string(record.channels) + " channels");
        if (record.rate < 1000 || record.rate > 384000)
            return in.Fail("a sample rate outside 1000 to 384000");
        if (record.frames == 0)
            return in.Fail("a sample without frames");
        // A loopEnd of 0 means that no loop is given, and loopStart is then not looked at.
        // Otherwise the end is exclusive: a loop over a whole sample of 1000 frames is 0 to 1000.
        if (record.loopEnd != 0 && (record.loopStart >= record.loopEnd || record.loopEnd > record.frames))
            return in.Fail("a loop outside its sample");
        if (!InRange(record.firstSyncPoint, record.syncPointCount, syncCount))
            return in.Fail("a sample's sync points outside their table");
        for (uint32_t i = 0; i < record.syncPointCount; ++i)
            if (out.syncPoints[record.firstSyncPoint + i].frame > record.frames)
                return in.Fail("a sync point beyond its sample");
        // Added in 64 bits, since an offset and size near 4 GiB would wrap to a small number and
        // pass.
        if (record.offset < tablesEnd || uint64_t(record.offset) + record.size > fileSize)
            return in.Fail("sample data outside the file");
        // PCM sizes must match exactly: 1000 stereo frames of 16-bit samples are 2 * 2 * 1000 =
        // 4000 bytes. PcmSampleSource computes its byte offsets from the frame count without
        // looking at the size of the data, so the two have to agree. Vorbis is compressed, so its
        // size does not follow from its frames and must just not be zero.
        uint64_t bytes = uint64_t(SoundFormatBytes(int32_t(record.format))) * record.channels * record.frames;
        if (record.format == SOUND_FORMAT_VORBIS ? record.size == 0 : bytes != record.size)
            return in.Fail("a sample whose data size does not match its frames");
    }
    return true;
}

std::vector<uint8_t> WriteSoundProject(const SoundProjectData& project)
{
    // Nothing is validated on the way out: a project with an index out of range is written as it
    // is and refused when ReadSoundProject reads it.
    FormatWriter out;
    out.U32(kProjectMagic);
    out.U32(kSoundFileVersion);
    out.Strings(project.strings);
    out.U32(project.name);
    out.U32(uint32_t(project.categories.size()));
    for (const CategoryRecord& record : project.categories)
    {
        out.U32(record.name);
        out.U32(record.parent);
        out.F32(record.volume);
    }
    out.U32(uint32_t(project.presets.size()));
    for (const ReverbPresetRecord& record : project.presets)
    {
        out.U32(record.name);
        out.Bytes(&record.properties, sizeof(record.properties));
    }
    out.U32(uint32_t(project.groups.size()));
    for (const GroupRecord& record : project.groups)
        for (uint32_t field : {record.name, record.parent, record.firstUserProperty, record.userPropertyCount})
            out.U32(field);
    out.U32(uint32_t(project.userProperties.size()));
    for (const UserPropertyRecord& record : project.userProperties)
        for (uint32_t field : {record.name, record.type, record.value})
            out.U32(field);
    out.U32(uint32_t(project.parameters.size()));
    for (const ParameterRecord& record : project.parameters)
    {
        out.U32(record.name);
        out.F32(record.minimum);
        out.F32(record.maximum);
        out.F32(record.initial);
        out.U32(record.firstPoint);
        out.U32(record.volumePointCount);
        out.U32(record.pitchPointCount);
    }
    out.U32(uint32_t(project.curvePoints.size()));
    for (const CurvePoint& point : project.curvePoints)
    {
        out.F32(point.x);
        out.F32(point.y);
    }
    out.U32(uint32_t(project.sounds.size()));
    for (const SoundRecord& record : project.sounds)
    {
        out.U32(record.firstVariation);
        out.U32(record.variationCount);
    }
    out.U32(uint32_t(project.variations.size()));
    for (const VariationRecord& record : project.variations)
    {
        out.U32(record.bank);
        out.U32(record.sample);
    }
    out.U32(uint32_t(project.events.size()));
    for (const EventRecord& record : project.events)
    {
        for (uint32_t field : {record.name, record.group, record.category, record.sound, record.firstUserProperty,
                               record.userPropertyCount, record.firstParameter, record.parameterCount})
            out.U32(field);
        for (int32_t slot = 0; slot < EVENT_PROPERTY_COUNT; ++slot)
        {
            // The cast drops a fraction: an integer property held as 2.7 is written as 2.
            if (kEventProperties[slot].type == 'f')
                out.F32(record.properties[slot]);
            else
                out.I32(int32_t(record.properties[slot]));
        }
    }
    out.U32(uint32_t(project.banks.size()));
    for (const BankRecord& record : project.banks)
        out.U32(record.file);
    return std::move(out.Result());
}

std::vector<uint8_t> WriteSoundBank(const SoundBankData& bank)
{
    FormatWriter out;
    out.U32(kBankMagic);
    out.U32(kSoundFileVersion);
    out.Strings(bank.strings);
    // Where the sample data will begin: the bytes already written, then two 4-byte counts and the
    // two tables. With 22 bytes written, one sample and one sync point, that is 22 + 4 + 44 + 4 +
    // 8 = 82.
    uint32_t dataStart = uint32_t(out.Result().size()) + 4 + kSampleSize * uint32_t(bank.samples.size()) + 4 +
                         kSyncPointSize * uint32_t(bank.syncPoints.size());
    out.U32(uint32_t(bank.samples.size()));
    // In memory an offset counts from the start of bank.data, in the file from the start of the
    // file: with dataStart 82, offset 100 becomes 182. ReadSoundBank leaves the file offsets as
    // they are, so its records must be rebased before they are written again.
    for (const SampleRecord& record : bank.samples)
        for (uint32_t field : {record.name, record.format, record.channels, record.rate, record.frames,
                               record.loopStart, record.loopEnd, record.firstSyncPoint, record.syncPointCount,
                               dataStart + record.offset, record.size})
            out.U32(field);
    out.U32(uint32_t(bank.syncPoints.size()));
    for (const SyncPointRecord& record : bank.syncPoints)
    {
        out.U32(record.name);
        out.U32(record.frame);
    }
    // Has to follow the sync points directly, because dataStart counts nothing in between.
    out.Bytes(bank.data.data(), bank.data.size());
    return std::move(out.Result());
}

} // namespace audio
