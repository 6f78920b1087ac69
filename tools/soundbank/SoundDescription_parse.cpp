/*
 * Parses a description line by line into a SoundDescription, collecting errors instead of stopping
 * at the first. A line that starts in its first column declares something and opens a block; an
 * indented line is an attribute of the entry declared last, so the order of lines carries meaning.
 * Both kinds share the current line's tokens, the open block and the current place, which is
 * copied into new entries and errors. Values are checked here as they are read, while sample and
 * category names used by events are stored unresolved. The result counts as good only if parsing
 * added no error.
 */
#include "tools/soundbank/SoundDescription.h"
#include "tools/soundbank/SoundDescriptionTables.h"
#include "tools/soundbank/VorbisEncoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace soundbank
{

std::string DescriptionError::Text() const
{
    // Lines count from 1, so 0 marks an error about the whole file, such as one that cannot be
    // read.
    if (place.line <= 0)
        return place.file + ": " + message;
    return place.file + ":" + std::to_string(place.line) + ": " + message;
}

namespace
{
    struct Token
    {
        std::string text;
        // Kept because the text alone no longer shows it: a quoted "project" must not pass for the
        // keyword project.
        bool quoted = false;
    };

    bool IsBlank(char c) { return c == ' ' || c == '\t'; }

    // Words separated by blanks; a word in double quotes is one text, with
    // \" and \\ for a quote and a backslash.
    bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error)
    {
        // The vector is reused from line to line, so words of the previous line have to go first.
        // An empty text "" still becomes a token with an empty string, which is why the
        // declarations test names for emptiness.
        tokens.clear();
        size_t at = 0;
        while (at < line.size())
        {
            if (IsBlank(line[at]))
            {
                ++at;
                continue;
            }
            Token token;
            if (line[at] == '"')
            {
                token.quoted = true;
                ++at;
                bool closed = false;
                while (at < line.size())
                {
                    char c = line[at++];
                    if (c == '"')
                    {
                        closed = true;
                        break;
                    }
                    // The escape is resolved before the character is stored, so an escaped quote
                    // does not end the text: "a\"b" yields the three characters a, " and b.
                    if (c == '\\')
                    {
                        // The end of the line is tested first, since a backslash may be its last
                        // character and line[at] would then lie outside it. The comma expression
                        // sets the message and returns false in one statement.
                        if (at == line.size() || (line[at] != '"' && line[at] != '\\'))
                            return error = "a backslash in a text that is not \\\" or \\\\", false;
                        c = line[at++];
                    }
                    if (c == '\0')
                        return error = "a zero byte in a text", false;
                    token.text += c;
                }
                if (!closed)
                    return error = "a text without its closing quote", false;
                // After the closing quote only a blank or the end of the line may follow, so "a"b
                // is refused rather than split into two words.
                if (at < line.size() && !IsBlank(line[at]))
                    return error = "a text followed by more than a blank", false;
            }
            else
            {
                // Quotes have a meaning only at the start of a word. Inside one they are ordinary
                // characters, so a"b c" gives the two words a"b and c".
                while (at < line.size() && !IsBlank(line[at]))
                {
                    if (line[at] == '\0')
                        return error = "a zero byte in a word", false;
                    token.text += line[at++];
                }
            }
            tokens.push_back(std::move(token));
        }
        return true;
    }

    // What the last accepted declaration opened, and so which entry and which set of keywords an
    // indented line belongs to.
    enum class Block
    {
        None,
        Project,
        Bank,
        Category,
        Reverb,
        Group,
        Sample,
        Event
    };

    // A name that is one component of a path.
    bool PlainName(const std::string& name)
    {
        return !name.empty() && name.find('/') == std::string::npos;
    }

    // Components separated by "/", none empty.
    bool PlainPath(const std::string& path)
    {
        // An empty component can only show as a slash at either end or as two slashes in a row, so
        // these tests cover "/gui", "gui/" and "gui//sfx".
        if (path.empty() || path.front() == '/' || path.back() == '/')
            return false;
        return path.find("//") == std::string::npos;
    }

    class Parser
    {
    public:
        Parser(const std::string& file, SoundDescription& out, std::vector<DescriptionError>& errors)
            : m_out(out), m_errors(errors)
        {
            // Entries are appended to out and nothing in it is cleared, so the caller should pass
            // a fresh description. The file name stays in m_place for the whole parse; only the
            // line changes.
            m_place.file = file;
            m_out.file = file;
        }

        void Line(int number, std::string_view text)
        {
            // Set before any check, so that errors and entries made from this line carry its
            // number.
            m_place.line = number;
            // Lines are split at the newline alone, so a file with CRLF endings leaves a carriage
            // return here. Left in place, it would become part of the last word.
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            size_t first = 0;
            while (first < text.size() && IsBlank(text[first]))
                ++first;
            // A comment is recognised only as the first thing on a line; a '#' further along
            // belongs to its word. Past this point the line holds at least one character that is
            // not blank, so successful tokenizing yields at least one token and Word(0) exists.
            if (first == text.size() || text[first] == '#')
                return;
            std::string error;
            if (!Tokenize(text, m_tokens, error))
            {
                Fail(error);
                return;
            }
            if (m_tokens.front().quoted)
            {
                Fail("a statement that begins with a text instead of a keyword");
                return;
            }
            // Indentation alone decides the kind of statement: one space or tab before the keyword
            // makes the line an attribute.
            if (first == 0)
                Declare();
            else
                Attribute();
        }

        void Finish()
        {
            // Reported only when nothing else went wrong. A file whose statements were refused for
            // lacking a project has errors already, and this one would add nothing.
            if (m_out.project.empty() && m_errors.size() == m_errorsBefore)
            {
                m_place.line = 0;
                Fail("no project statement");
            }
        }

    private:
        bool Fail(const std::string& message)
        {
            // Returns false so that a check can record its error and fail in a single return
            // statement.
            m_errors.push_back({m_place, message});
            return false;
        }

        // The reference points into the tokens of the current line and is invalid once the next
        // line is read, so whatever is kept has to be copied.
        const std::string& Word(size_t i) const { return m_tokens[i].text; }

        bool Count(size_t minimum, size_t maximum)
        {
            // The keyword itself is not a value. The subtraction cannot wrap, because a statement
            // has at least one token.
            const size_t n = m_tokens.size() - 1;
            if (n < minimum)
                return Fail("\"" + Word(0) + "\" needs " + std::to_string(minimum) + " value" +
                            (minimum == 1 ? "" : "s"));
            if (n > maximum)
                return Fail("\"" + Word(0) + "\" takes at most " + std::to_string(maximum) + " value" +
                            (maximum == 1 ? "" : "s"));
            return true;
        }

        bool Number(const std::string& text, double low, double high, double& value, const std::string& what)
        {
            // from_chars ignores the locale and skips no blanks, and the stop position must be the
            // end of the text, so "1.5x" and an empty text both fail. It does accept "inf" and
            // "nan", which the finite test then refuses.
            const char* end = text.data() + text.size();
            auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || stop != end || !std::isfinite(value))
                return Fail(what + " \"" + text + "\" is not a number");
            // By now value has been overwritten even if it is out of range, so callers must use it
            // only after a true result.
            if (value < low || value > high)
                return Fail(what + " " + text + " is out of range (" + Shown(low) + " to " + Shown(high) + ")");
            return true;
        }

        bool Whole(const std::string& text, double low, double high, double& value, const std::string& what)
        {
            // Hexadecimal needs a 0x prefix with at least one character after it. "0x1F" becomes
            // "1F" in base 16, that is 31; a bare "0x" stays in base 10, stops at the x and is
            // refused. A number too large for long long is refused as well.
            int base = 10;
            std::string_view digits = text;
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            {
                base = 16;
                digits.remove_prefix(2);
            }
            long long whole = 0;
            auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), whole, base);
            if (error != std::errc() || stop != digits.data() + digits.size())
                return Fail(what + " \"" + text + "\" is not a whole number");
            // The range is tested as a double, which holds whole numbers exactly up to 2^53, far
            // beyond the limits passed in this file.
            value = double(whole);
            if (value < low || value > high)
                return Fail(what + " " + text + " is out of range (" + Shown(low) + " to " + Shown(high) + ")");
            return true;
        }

        static std::string Shown(double value)
        {
            // Stream formatting drops trailing zeros, so a limit reads 0.3 where std::to_string
            // would give 0.300000.
            std::ostringstream text;
            text << value;
            return text.str();
        }

        // A name declared once per kind: false (with the error) for a repeat.
        template <class List>
        bool Unique(const List& list, const std::string& name, const char* kind)
        {
            // Searches the entries accepted so far and quotes the line of the earlier one. NameOf
            // is overloaded because groups and events are known by their path and the others by a
            // name.
            for (const auto& entry : list)
                if (NameOf(entry) == name)
                    return Fail(std::string("the ") + kind + " \"" + name + "\" twice (first at line " +
                                std::to_string(entry.place.line) + ")");
            return true;
        }
        static const std::string& NameOf(const DescribedCategory& entry) { return entry.name; }
        static const std::string& NameOf(const DescribedPreset& entry) { return entry.name; }
        static const std::string& NameOf(const DescribedGroup& entry) { return entry.path; }
        static const std::string& NameOf(const DescribedBank& entry) { return entry.name; }
        static const std::string& NameOf(const DescribedSample& entry) { return entry.name; }
        static const std::string& NameOf(const DescribedEvent& entry) { return entry.path; }
        static const std::string& NameOf(const DescribedParameter& entry) { return entry.name; }

        // ---- Declarations (a line that begins with its keyword).

        void Declare()
        {
            const std::string& keyword = Word(0);
            // Closed first and opened again only by a declaration that succeeds. Otherwise
            // attributes below a refused sample would change the sample before it.
            m_block = Block::None;
            if (keyword != "project" && m_out.project.empty())
            {
                // A known keyword is still handled after this error, so its block opens and its
                // attributes are not reported as standing outside one. An unknown keyword stops
                // here and gets a single error.
                Fail("\"" + keyword + "\" before the project statement");
                if (keyword != "bank" && keyword != "category" && keyword != "reverb" && keyword != "group" &&
                    keyword != "sample" && keyword != "event")
                    return;
            }
            if (keyword == "project")
                DeclareProject();
            else if (keyword == "bank")
                DeclareBank();
            else if (keyword == "category")
                DeclareCategory();
            else if (keyword == "reverb")
                DeclareNamed<DescribedPreset>(m_out.presets, "reverb preset", Block::Reverb);
            else if (keyword == "group")
                DeclarePath<DescribedGroup>(m_out.groups, "group", Block::Group, 1);
            else if (keyword == "sample")
                DeclareSample();
            else if (keyword == "event")
                DeclarePath<DescribedEvent>(m_out.events, "event", Block::Event, 2);
            else
                Fail("unknown keyword \"" + keyword + "\"");
        }

        void DeclareProject()
        {
            if (!Count(1, 1))
                return;
            // An empty project name means none was declared yet. That works because PlainName
            // refuses an empty one below.
            if (!m_out.project.empty())
            {
                Fail("a second project statement (first at line " + std::to_string(m_out.projectPlace.line) + ")");
                return;
            }
            if (!PlainName(Word(1)))
            {
                Fail("a project name that is empty or holds a '/'");
                return;
            }
            m_out.project = Word(1);
            m_out.projectPlace = m_place;
        }

        void DeclareBank()
        {
            if (!Count(1, 1) || !Unique(m_out.banks, Word(1), "bank"))
                return;
            const std::string& name = Word(1);
            // The name becomes a file name beside the project's, so characters and names that
            // would lead to another folder are refused, the backslash included.
            if (!PlainName(name) || name.find('\\') != std::string::npos || name == "." || name == "..")
            {
                Fail("a bank name that is not a plain file name");
                return;
            }
            m_out.banks.push_back({name, m_place});
            m_block = Block::Bank;
        }

        void DeclareCategory()
        {
            if (!Count(1, 1) || !Unique(m_out.categories, Word(1), "category"))
                return;
            // "master" is the default parent and is accepted as a parent without a declaration, so
            // a category of that name would make such references ambiguous.
            if (!PlainName(Word(1)) || Word(1) == "master")
            {
                Fail("a category name that is empty, holds a '/' or is \"master\"");
                return;
            }
            m_out.categories.push_back({Word(1), "master", 1.0f, m_place});
            m_block = Block::Category;
        }

        template <class Entry>
        void DeclareNamed(std::vector<Entry>& list, const char* kind, Block block)
        {
            if (!Count(1, 1) || !Unique(list, Word(1), kind))
                return;
            Entry entry;
            entry.name = Word(1);
            entry.place = m_place;
            // The entry goes in before its block opens, which lets Attribute rely on the list
            // having a last element.
            list.push_back(std::move(entry));
            m_block = block;
        }

        template <class Entry>
        void DeclarePath(std::vector<Entry>& list, const char* kind, Block block, size_t components)
        {
            if (!Count(1, 1))
                return;
            const std::string& path = Word(1);
            // A path has one component more than it has slashes: "gui/sfx/select" has 2 slashes
            // and 3 components. An event needs at least 2, a group and its own name, so "select"
            // alone is refused.
            if (!PlainPath(path) || size_t(std::count(path.begin(), path.end(), '/')) + 1 < components)
            {
                Fail(std::string("a ") + kind + " path that is not " +
                     (components == 1 ? "names separated by '/'" : "a group's path, '/' and a name"));
                return;
            }
            if (!Unique(list, path, kind))
                return;
            Entry entry;
            entry.path = path;
            entry.place = m_place;
            list.push_back(std::move(entry));
            m_block = block;
        }

        void DeclareSample()
        {
            // A sample takes its bank from its position in the file, so there must be one already;
            // with no bank the index computed below would wrap around.
            if (m_out.banks.empty())
            {
                Fail("a sample before any bank statement");
                return;
            }
            if (!Count(1, 1) || !Unique(m_out.samples, Word(1), "sample"))
                return;
            if (!PlainName(Word(1)))
            {
                Fail("a sample name that is empty or holds a '/'");
                return;
            }
            DescribedSample sample;
            sample.name = Word(1);
            // The bank declared last. Samples that follow a second bank statement therefore get
            // index 1, and moving a bank line moves the samples between banks.
            sample.bank = uint32_t(m_out.banks.size() - 1);
            sample.place = m_place;
            m_out.samples.push_back(std::move(sample));
            m_block = Block::Sample;
        }

        // ---- Attributes (an indented line, of the last declaration).

        void Attribute()
        {
            // Taking back() is valid because a block opens only after its entry was appended, and
            // any later declaration closes or replaces it. Cases that break out have no such
            // keyword and reach the errors below.
            switch (m_block)
            {
            case Block::Category:
                return CategoryAttribute(m_out.categories.back());
            case Block::Reverb:
                return ReverbAttribute(m_out.presets.back());
            case Block::Group:
                if (Word(0) == "property")
                    return Property(m_out.groups.back().properties);
                break;
            case Block::Sample:
                return SampleAttribute(m_out.samples.back());
            case Block::Event:
                return EventAttribute(m_out.events.back());
            case Block::None:
            case Block::Project:
            case Block::Bank:
                break;
            }
            if (m_block == Block::None)
                Fail("an indented line outside a block (\"" + Word(0) + "\")");
            else
                Fail("unknown keyword \"" + Word(0) + "\" here");
        }

        void CategoryAttribute(DescribedCategory& category)
        {
            double value = 0.0;
            if (Word(0) == "parent")
            {
                if (!Count(1, 1))
                    return;
                const std::string& parent = Word(1);
                if (parent == category.name)
                {
                    Fail("a category that is its own parent");
                    return;
                }
                // Only the category declared last can receive attributes, so an accepted parent is
                // "master" or stands earlier in the list. Chains of parents therefore lead back to
                // "master" and cannot form a loop.
                bool known = parent == "master";
                for (const DescribedCategory& other : m_out.categories)
                    known = known || (other.name == parent && &other != &category);
                if (!known)
                {
                    Fail("unknown category \"" + parent + "\" (a parent is declared before its children)");
                    return;
                }
                category.parent = parent;
            }
            else if (Word(0) == "volume")
            {
                if (Count(1, 1) && Number(Word(1), 0.0, 1.0, value, "the volume"))
                    category.volume = float(value);
            }
            else
                Fail("unknown keyword \"" + Word(0) + "\" for a category");
        }

        void ReverbAttribute(DescribedPreset& preset)
        {
            const ReverbField* field = FindReverbField(Word(0));
            if (!field)
            {
                Fail("unknown keyword \"" + Word(0) + "\" for a reverb preset (a field of the reverb record)");
                return;
            }
            double value = 0.0;
            if (!Count(1, 1))
                return;
            // Both integer kinds go through Whole, which also takes hexadecimal; a fraction such
            // as 1.5 is accepted only for a float field.
            const bool whole = field->kind != 'f';
            if (whole ? !Whole(Word(1), field->minimum, field->maximum, value, Word(0))
                      : !Number(Word(1), field->minimum, field->maximum, value, Word(0)))
                return;
            // Only the named field is written, so fields the preset does not mention keep the
            // values of REVERB_PRESET_OFF.
            SetReverbField(preset.properties, *field, value);
        }

        void Property(std::vector<DescribedProperty>& list)
        {
            if (!Count(3, 3))
                return;
            DescribedProperty property;
            property.name = Word(1);
            property.place = m_place;
            if (property.name.empty())
            {
                Fail("a user property without a name");
                return;
            }
            // Names have to differ within one group or one event only; the same name may appear in
            // another list.
            for (const DescribedProperty& other : list)
                if (other.name == property.name)
                {
                    Fail("the user property \"" + property.name + "\" twice (first at line " +
                         std::to_string(other.place.line) + ")");
                    return;
                }
            if (!UserPropertyTypeOf(Word(2), property.type))
            {
                Fail("a user property type \"" + Word(2) + "\" (int, float or text)");
                return;
            }
            double value = 0.0;
            // A text is taken as it stands, so it may be empty or look like a number. The other
            // two types are checked and kept in number.
            if (property.type == audio::USERPROPERTY_STRING)
                property.text = Word(3);
            else if (property.type == audio::USERPROPERTY_INT)
            {
                // Carried as a float on the way to the file, which holds
                // whole numbers exactly up to 2^24.
                if (!Whole(Word(3), -16777216.0, 16777216.0, value, "the value"))
                    return;
                property.number = float(value);
            }
            else
            {
                // The limits lie just inside the largest finite float, about 3.4028e38, so the
                // conversion below cannot overflow to infinity.
                if (!Number(Word(3), -3.4e38, 3.4e38, value, "the value"))
                    return;
                property.number = float(value);
            }
            list.push_back(std::move(property));
        }

        void SampleAttribute(DescribedSample& sample)
        {
            const std::string& keyword = Word(0);
            double value = 0.0;
            if (keyword == "file" || keyword == "generate")
            {
                // A sample has one source. An empty file name is refused below, so a non-empty one
                // shows that a file was given.
                if (!sample.file.empty() || sample.generator)
                {
                    Fail("a second source for the sample \"" + sample.name + "\"");
                    return;
                }
                if (keyword == "file")
                {
                    if (Count(1, 1))
                        sample.file = Word(1);
                    if (sample.file.empty())
                        Fail("an empty file name");
                    return;
                }
                Generator(sample);
            }
            else if (keyword == "channels")
            {
                if (Count(1, 1) && Whole(Word(1), 1, audio::MAX_INPUT_CHANNELS, value, "the channel count"))
                    sample.channels = uint32_t(value);
            }
            else if (keyword == "rate")
            {
                // The limits are positive and fit uint32_t, which makes the conversion below well
                // defined. An omitted line leaves 0, which stands for the default rate.
                if (Count(1, 1) && Whole(Word(1), kMinRate, kMaxRate, value, "the rate"))
                    sample.rate = uint32_t(value);
            }
            else if (keyword == "format")
            {
                // Left without a value, since SampleFormatOf sets it whenever it returns true and
                // it is not read otherwise.
                audio::SOUND_FORMAT format;
                if (!Count(1, 1))
                    return;
                if (!SampleFormatOf(Word(1), format))
                {
                    Fail("a sample format \"" + Word(1) + "\" (pcm16, float32 or vorbis)");
                    return;
                }
                sample.format = format;
            }
            else if (keyword == "quality")
            {
                if (Count(1, 1) && Number(Word(1), kMinVorbisQuality, kMaxVorbisQuality, value, "the quality"))
                    sample.quality = float(value);
            }
            else if (keyword == "loop")
            {
                double start = 0.0;
                double end = 0.0;
                // Both ends are read into locals and stored together further down, so a bad second
                // number cannot leave a loop with only its start changed.
                if (!Count(2, 2) || !Number(Word(1), 0.0, kMaxSeconds * 1000.0, start, "the loop start") ||
                    !Number(Word(2), 0.0, kMaxSeconds * 1000.0, end, "the loop end"))
                    return;
                // Equal ends are refused too, as the region would have no length. The times are
                // compared only with each other here; the length of the sample plays no part.
                if (start >= end)
                {
                    Fail("a loop whose start is not before its end");
                    return;
                }
                sample.loop = true;
                sample.loopStartMs = start;
                sample.loopEndMs = end;
            }
            else if (keyword == "sync")
            {
                if (!Count(2, 2) || !Number(Word(2), 0.0, kMaxSeconds * 1000.0, value, "the sync point"))
                    return;
                if (Word(1).empty())
                {
                    Fail("a sync point without a name");
                    return;
                }
                // Sync lines add up in file order, unlike a repeated loop line, which replaces the
                // one before.
                sample.syncs.push_back({Word(1), value});
            }
            else
                Fail("unknown keyword \"" + keyword + "\" for a sample");
        }

        // "generate KIND option value ...".
        void Generator(DescribedSample& sample)
        {
            if (m_tokens.size() < 2)
            {
                Fail("\"generate\" needs a kind (tone, square, noise, sweep, silence or tones)");
                return;
            }
            // Settings are gathered in a local and given to the sample only after all checks, so a
            // refused line leaves the sample without a generator.
            GeneratorSettings settings;
            if (!GeneratorKindOf(Word(1), settings.kind))
            {
                Fail("unknown generator \"" + Word(1) + "\" (tone, square, noise, sweep, silence or tones)");
                return;
            }
            bool seconds = false;
            // Options come in pairs after the kind, so an option stands at token 2, 4 and so on
            // with its value right behind it. In "generate tone seconds 1 frequency" the option at
            // token 4 has no value and is refused.
            for (size_t i = 2; i < m_tokens.size(); i += 2)
            {
                const std::string& option = Word(i);
                if (i + 1 >= m_tokens.size())
                {
                    Fail("the option \"" + option + "\" without its value");
                    return;
                }
                const std::string& text = Word(i + 1);
                double value = 0.0;
                bool ok = true;
                // The lower limit is above zero, so a length of 0 is refused. The comma marks the
                // option as seen even when the number is bad; that does no harm, because a false
                // ok ends the method before the mark is read.
                if (option == "seconds")
                    ok = Number(text, 1e-6, kMaxSeconds, settings.seconds, "the length"), seconds = true;
                else if (option == "amplitude" && settings.kind != GeneratorKind::Silence)
                    ok = Number(text, 0.0, 1.0, settings.amplitude, "the amplitude");
                else if (option == "attack" && settings.kind != GeneratorKind::Silence)
                    ok = Number(text, 0.0, kMaxSeconds, settings.attack, "the attack");
                else if (option == "release" && settings.kind != GeneratorKind::Silence)
                    ok = Number(text, 0.0, kMaxSeconds, settings.release, "the release");
                else if (option == "frequency" && (settings.kind == GeneratorKind::Tone ||
                                                   settings.kind == GeneratorKind::Square ||
                                                   settings.kind == GeneratorKind::Tones))
                    ok = Frequencies(text, settings.frequencies);
                else if ((option == "from" || option == "to") && settings.kind == GeneratorKind::Sweep)
                    ok = Number(text, kMinFrequency, kMaxFrequency, option == "from" ? settings.from : settings.to,
                                "the frequency");
                else if (option == "seed" && settings.kind == GeneratorKind::Noise)
                {
                    // Only a seed in range is converted: a refused one
                    // (negative, too large) stays a double.
                    ok = Whole(text, 0.0, 4294967295.0, value, "the seed");
                    if (ok)
                        settings.seed = uint32_t(value);
                }
                else
                {
                    Fail("unknown option \"" + option + "\" for the generator " + Word(1));
                    return;
                }
                if (!ok)
                    return;
            }
            if (!seconds)
            {
                Fail("a generator without its length (seconds)");
                return;
            }
            const bool oneFrequency = settings.kind == GeneratorKind::Square;
            const bool frequencies = oneFrequency || settings.kind == GeneratorKind::Tone || settings.kind == GeneratorKind::Tones;
            // Frequencies returns true only with at least one value, so an empty list means that
            // the option was left out.
            if (frequencies && settings.frequencies.empty())
            {
                Fail(std::string("the generator ") + GeneratorName(settings.kind) + " without its frequency");
                return;
            }
            if ((oneFrequency && settings.frequencies.size() > 1) ||
                (settings.kind == GeneratorKind::Tones && settings.frequencies.size() > size_t(audio::MAX_INPUT_CHANNELS)))
            {
                Fail(oneFrequency ? "a square wave of more than one frequency" : "more than 8 tones");
                return;
            }
            // An accepted frequency is at least kMinFrequency, which is 1, so 0 can only mean that
            // from or to was not given. Their order is left free, so a sweep may also fall.
            if (settings.kind == GeneratorKind::Sweep && (settings.from == 0.0 || settings.to == 0.0))
            {
                Fail("a sweep without its from and to frequencies");
                return;
            }
            sample.generator = settings;
        }

        // "440" or "220,330,440".
        bool Frequencies(const std::string& text, std::vector<double>& out)
        {
            // Cleared so that a repeated frequency option replaces the first list instead of
            // extending it.
            out.clear();
            size_t at = 0;
            while (true)
            {
                // For "220,330,440" the parts start at 0, 4 and 8, and the last one ends where no
                // further comma is found. A trailing comma, as in "220,", leaves an empty part
                // that Number refuses.
                const size_t comma = text.find(',', at);
                const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                double value = 0.0;
                if (!Number(part, kMinFrequency, kMaxFrequency, value, "the frequency"))
                    return false;
                out.push_back(value);
                if (comma == std::string::npos)
                    return true;
                at = comma + 1;
            }
        }

        void EventAttribute(DescribedEvent& event)
        {
            const std::string& keyword = Word(0);
            double value = 0.0;
            if (keyword == "category")
            {
                if (!Count(1, 1))
                    return;
                // Naming "master" is stored like naming nothing, so whoever reads the event has
                // one case to handle. A later category line replaces an earlier one.
                event.category = Word(1) == "master" ? std::string() : Word(1);
                event.categoryPlace = m_place;
            }
            else if (keyword == "sound")
            {
                if (!Count(1, 64))
                    return;
                // A second sound line replaces the list rather than adding to it, and soundPlace
                // then follows the newer line.
                event.sounds.clear();
                for (size_t i = 1; i < m_tokens.size(); ++i)
                    event.sounds.push_back(Word(i));
                // Kept apart from the event's own place, so an error found when the sample names
                // are resolved can point at this line.
                event.soundPlace = m_place;
            }
            else if (keyword == "property")
                Property(event.userProperties);
            else if (keyword == "parameter")
                Parameter(event);
            else if (keyword == "volume_curve" || keyword == "pitch_curve")
            {
                if (event.parameters.empty())
                {
                    Fail("\"" + keyword + "\" before any parameter of the event");
                    return;
                }
                // Curves belong to the parameter declared last in the event, so curve lines have
                // to follow their parameter and come before the next one.
                DescribedParameter& parameter = event.parameters.back();
                const bool volume = keyword == "volume_curve";
                std::vector<audio::CurvePoint>& curve = volume ? parameter.volumeCurve : parameter.pitchCurve;
                if (!Count(1, 64))
                    return;
                curve.clear();
                for (size_t i = 1; i < m_tokens.size(); ++i)
                {
                    const std::string& point = Word(i);
                    // The first colon separates x from y. In "0.5:1:2" the y part is "1:2", which
                    // Number then refuses.
                    const size_t colon = point.find(':');
                    double x = 0.0;
                    double y = 0.0;
                    if (colon == std::string::npos)
                    {
                        Fail("a curve point \"" + point + "\" that is not x:y");
                        return;
                    }
                    if (!Number(point.substr(0, colon), -1e9, 1e9, x, "the curve point") ||
                        !Number(point.substr(colon + 1), volume ? 0.0 : -8.0, volume ? 1.0 : 8.0, y,
                                volume ? "the curve's volume" : "the curve's pitch"))
                        return;
                    // Compared as floats because that is how points are stored. 16777216 and
                    // 16777217 differ as doubles but become the same float, and two points with
                    // the same x would break the strict rise.
                    if (!curve.empty() && float(x) <= curve.back().x)
                    {
                        Fail("curve points whose x do not rise");
                        return;
                    }
                    curve.push_back({float(x), float(y)});
                }
            }
            else if (const EventKeyword* property = FindEventKeyword(keyword))
            {
                if (!Count(1, 1))
                    return;
                // The slot in the keyword table serves as index here and for the stored value
                // below, which is why the order of that table is checked at compile time.
                const audio::EventPropertyInfo& info = audio::kEventProperties[property->slot];
                // A property with choices accepts only its words, not the number behind them. The
                // others take their limits from the layer's table, and type 'i' asks for a whole
                // number.
                if (property->choices)
                {
                    if (!ChoiceOf(*property, Word(1), value))
                    {
                        Fail("\"" + Word(1) + "\" is not one of " + ChoiceList(*property) + " for " + keyword);
                        return;
                    }
                }
                else if (info.type == 'i' ? !Whole(Word(1), info.minValue, info.maxValue, value, "the " + keyword)
                                          : !Number(Word(1), info.minValue, info.maxValue, value, "the " + keyword))
                    return;
                // Setting the optional is what tells a value given in the description from one
                // left to its default, even when both are the same number.
                event.properties[property->slot] = float(value);
            }
            else
                Fail("unknown keyword \"" + keyword + "\" for an event");
        }

        // "parameter NAME MIN MAX INITIAL".
        void Parameter(DescribedEvent& event)
        {
            if (!Count(4, 4) || !Unique(event.parameters, Word(1), "parameter"))
                return;
            // Tested before the new entry is added, so the 16th parameter is still accepted and
            // the 17th is refused.
            if (event.parameters.size() == kMaxParameters)
            {
                Fail("more than 16 parameters in one event");
                return;
            }
            DescribedParameter parameter;
            parameter.name = Word(1);
            parameter.place = m_place;
            double minimum = 0.0;
            double maximum = 0.0;
            double initial = 0.0;
            if (parameter.name.empty() || !Number(Word(2), -1e9, 1e9, minimum, "the minimum") ||
                !Number(Word(3), -1e9, 1e9, maximum, "the maximum") ||
                !Number(Word(4), -1e9, 1e9, initial, "the initial value"))
                return;
            // This also catches a minimum above the maximum, because no initial value can satisfy
            // both halves: with 10, 0 and 5 the test 10 <= 5 already fails. All three values may
            // be equal.
            if (!(minimum <= initial && initial <= maximum))
            {
                Fail("a parameter whose initial value lies outside its range");
                return;
            }
            // Rounding to float keeps the order of numbers, so the initial value still lies within
            // its range afterwards.
            parameter.minimum = float(minimum);
            parameter.maximum = float(maximum);
            parameter.initial = float(initial);
            event.parameters.push_back(std::move(parameter));
        }

        SoundDescription& m_out;
        std::vector<DescriptionError>& m_errors;
        // Initialised from m_errors, so it has to be declared after it: members are initialised in
        // the order of their declaration. The list may already hold errors from other
        // descriptions.
        size_t m_errorsBefore = m_errors.size();
        SourcePlace m_place;
        Block m_block = Block::None;
        std::vector<Token> m_tokens;
    };
}

bool ParseSoundDescription(std::string_view text, const std::string& file, SoundDescription& out,
                           std::vector<DescriptionError>& errors)
{
    // Errors of several descriptions can share one list, so the result depends on growth during
    // this call and not on the list being empty.
    const size_t before = errors.size();
    Parser parser(file, out, errors);
    int number = 0;
    size_t at = 0;
    // Equality is allowed so that empty text, or text ending in a newline, still gives a last
    // empty line, which Line ignores. For "a\nb" the first line ends at 1, the second starts at 2,
    // and the missing newline ends the loop.
    while (at <= text.size())
    {
        const size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        parser.Line(++number, line);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    parser.Finish();
    return errors.size() == before;
}

bool LoadSoundDescription(const std::string& path, SoundDescription& out, std::vector<DescriptionError>& errors)
{
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof())
    {
        errors.push_back({{path, 0}, "cannot be read"});
        return false;
    }
    const size_t slash = path.find_last_of('/');
    // The slash is kept: "sounds/gui.sounds" gives "sounds/", and a bare file name gives an empty
    // folder. Parsing does not touch this field, so it can be set beforehand and is filled in even
    // when the text has errors.
    out.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return ParseSoundDescription(text, path, out, errors);
}

} // namespace soundbank
