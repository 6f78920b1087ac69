/*
 * Turns sound descriptions into the bytes of one project file and one file per bank, and writes
 * them to a folder. Descriptions are loaded and compared with each other before any is built. One
 * builder per description then fills the project and bank tables in order of dependence, so that
 * events can look up the groups, categories and samples made before them. Problems are collected
 * in a shared error list instead of ending at the first, and success means that the list has not
 * grown. Writing is a separate step that takes finished projects.
 */
#include "tools/soundbank/SoundBankBuild.h"

#include "platform/audio/SoundFileFormat.h"
#include "tools/soundbank/BankSample.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace soundbank
{
namespace
{
    std::string BaseName(const std::string& path)
    {
        // "sounds/ui.txt" gives "ui.txt". Leaving out the folder keeps the maker text, and so the
        // built bytes, independent of where the description lies.
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    uint32_t FramesOf(double ms, uint32_t rate)
    {
        // Rounds to the nearest frame: 250 ms at 44100 gives 11025, and 0.01 ms at 48000 gives
        // 0.48, which becomes frame 0.
        return uint32_t(std::llround(ms * double(rate) / 1000.0));
    }

    // Builds one project and is meant for a single Build call, since its tables start empty and
    // are only added to. The maps turn the names of the description into table indexes.
    class ProjectBuilder
    {
    public:
        ProjectBuilder(const SoundDescription& description, std::vector<DescriptionError>& errors)
            : m_description(description), m_errors(errors)
        {
        }

        bool Build(BuiltProject& out)
        {
            // The list may already hold errors of other descriptions, so the builder compares
            // sizes rather than testing for an empty list.
            const size_t before = m_errors.size();
            const std::string maker = MakerText(m_description.file);
            m_project.strings.Add(maker);
            m_project.name = m_project.strings.Add(m_description.project);
            Categories();
            for (const DescribedPreset& preset : m_description.presets)
                m_project.presets.push_back({m_project.strings.Add(preset.name), preset.properties});
            Groups();
            for (const DescribedBank& bank : m_description.banks)
            {
                // The project's bank entry and the bank's own data are added together and in the
                // order of the description, so one index fits m_description.banks, m_banks and the
                // project's banks.
                m_project.AddBank(bank.name + ".fsb");
                m_banks.emplace_back();
                m_banks.back().strings.Add(maker);
            }
            // Samples come before events because an event refers to its samples by bank and index.
            // Both run even after earlier errors, so one build reports as many problems as it can.
            Samples();
            Events();
            if (m_errors.size() != before)
                return false;

            out.name = m_description.project;
            out.files.clear();
            // The project file must stay first, followed by the banks: ReadBack takes the front as
            // the project and everything after it as banks.
            out.files.push_back({m_description.project + ".fev", audio::WriteSoundProject(m_project)});
            for (size_t b = 0; b < m_banks.size(); ++b)
                out.files.push_back({m_description.banks[b].name + ".fsb", audio::WriteSoundBank(m_banks[b])});
            return ReadBack(out);
        }

    private:
        // Always returns false, so a check can report and give its result in one statement.
        bool Fail(const SourcePlace& place, const std::string& message)
        {
            m_errors.push_back({place, message});
            return false;
        }

        void Categories()
        {
            for (const DescribedCategory& category : m_description.categories)
            {
                // The parser saw each parent declared before its child.
                uint32_t parent = category.parent == "master" ? audio::kNoIndex : m_categories.at(category.parent);
                m_categories[category.name] = m_project.AddCategory(category.name, parent, category.volume);
            }
        }

        // A group of a path, with the groups above it made first.
        uint32_t GroupOf(const std::string& path)
        {
            // Looking the path up first makes the call repeatable: a second statement for the same
            // path adds its properties to the group that is already there.
            auto found = m_groups.find(path);
            if (found != m_groups.end())
                return found->second;
            const size_t slash = path.rfind('/');
            uint32_t parent = audio::kNoIndex;
            std::string name = path;
            if (slash != std::string::npos)
            {
                // For "a/b/c" the recursion makes "a", then "a/b", then the group itself, so a
                // parent is in the project before its children refer to it. A path without a slash
                // ends the recursion with no parent.
                parent = GroupOf(path.substr(0, slash));
                name = path.substr(slash + 1);
            }
            const uint32_t index = m_project.AddGroup(name, parent);
            // The key is the full path, not the last name, because "a/x" and "b/x" are different
            // groups.
            m_groups[path] = index;
            return index;
        }

        void Groups()
        {
            for (const DescribedGroup& group : m_description.groups)
            {
                const uint32_t index = GroupOf(group.path);
                for (const DescribedProperty& property : group.properties)
                    m_project.AddGroupProperty(index, property.name, property.type, property.text, property.number);
            }
        }

        void Samples()
        {
            for (const DescribedSample& sample : m_description.samples)
            {
                BankSample made;
                std::string reason;
                // A failed sample is reported and skipped, and the loop goes on, so that several
                // bad samples show up in one run.
                if (!MakeBankSample(sample, m_description.folder, made, reason))
                {
                    Fail(sample.place, "the sample \"" + sample.name + "\": " + reason);
                    continue;
                }
                audio::SoundBankData& bank = m_banks[sample.bank];
                // Tested before the sample is added. The limit of 0xF0000000 bytes, 4026531840,
                // lies below 2^32.
                if (bank.data.size() + made.bytes.size() > 0xF0000000u)
                {
                    Fail(sample.place, "the bank \"" + m_description.banks[sample.bank].name + "\" grows beyond 4 GB");
                    continue;
                }
                uint32_t loopStart = 0;
                uint32_t loopEnd = 0;
                if (sample.loop)
                {
                    // The loop is converted at the rate of the finished sample, which for a file
                    // is known only after reading it.
                    loopStart = FramesOf(sample.loopStartMs, made.rate);
                    loopEnd = FramesOf(sample.loopEndMs, made.rate);
                    // The end may equal the frame count: a sample of 48000 frames at 48000 may
                    // loop from 0 to 1000 ms, which is frames 0 to 48000. A loop so short that
                    // both ends round to the same frame is refused too.
                    if (loopEnd > made.frames || loopStart >= loopEnd)
                    {
                        Fail(sample.place, "the sample \"" + sample.name + "\": a loop beyond its end");
                        continue;
                    }
                }
                // From here on the sample is in the bank, so the checks that reject it as a whole
                // must stay above this line.
                const uint32_t index = bank.AddSample(sample.name, made.format, made.channels, made.rate, made.frames,
                                                      made.bytes.data(), uint32_t(made.bytes.size()));
                bank.samples[index].loopStart = loopStart;
                bank.samples[index].loopEnd = loopEnd;
                for (const DescribedSample::Sync& sync : sample.syncs)
                {
                    // A point exactly at the end is accepted. One beyond it is an error and fails
                    // the build, but the sample stays registered, so its events are still checked.
                    const uint32_t frame = FramesOf(sync.ms, made.rate);
                    if (frame > made.frames)
                        Fail(sample.place, "the sample \"" + sample.name + "\": the sync point \"" + sync.name +
                                               "\" beyond its end");
                    else
                        bank.AddSyncPoint(index, sync.name, frame);
                }
                // Recorded only once the sample is in its bank. The events tell a failed sample by
                // its absence here.
                m_samples[sample.name] = {sample.bank, index};
            }
        }

        void Events()
        {
            for (const DescribedEvent& event : m_description.events)
            {
                const size_t slash = event.path.rfind('/');
                // "ui/menu/click" is the event "click" in the group "ui/menu". The group is looked
                // up and not made, so a misspelt path is an error instead of a new group. Groups
                // made as parents of declared ones are found as well.
                const std::string groupPath = event.path.substr(0, slash);
                auto group = m_groups.find(groupPath);
                if (group == m_groups.end())
                {
                    Fail(event.place, "unknown group \"" + groupPath + "\" (declare it with a group statement)");
                    continue;
                }
                // An event that names no category keeps kNoIndex.
                uint32_t category = audio::kNoIndex;
                if (!event.category.empty())
                {
                    auto found = m_categories.find(event.category);
                    if (found == m_categories.end())
                    {
                        Fail(event.categoryPlace, "unknown category \"" + event.category + "\"");
                        continue;
                    }
                    category = found->second;
                }
                if (event.sounds.empty())
                {
                    Fail(event.place, "an event without a sound");
                    continue;
                }
                std::vector<audio::VariationRecord> variations;
                // Names are taken in order and repeats are kept, so a sound listed twice gives two
                // variations.
                for (const std::string& name : event.sounds)
                {
                    auto found = m_samples.find(name);
                    if (found == m_samples.end())
                    {
                        // A sample that failed to build has its own error.
                        if (!SampleDeclared(name))
                            Fail(event.soundPlace, "unknown sample \"" + name + "\"");
                        continue;
                    }
                    variations.push_back(found->second);
                }
                // Fewer variations than names means at least one sample was missing. Nothing has
                // been added to the project for this event yet, so skipping it leaves no half-made
                // entry behind.
                if (variations.size() != event.sounds.size() || !CheckEventValues(event))
                    continue;
                // The sound goes in first because the event is added with the sound's index.
                const uint32_t sound = m_project.AddSound(variations);
                const uint32_t index =
                    m_project.AddEvent(event.path.substr(slash + 1), group->second, category, sound);
                // Only the slots the description sets are written. The others keep what AddEvent
                // gave them.
                for (int32_t slot = 0; slot < audio::EVENT_PROPERTY_COUNT; ++slot)
                    if (event.properties[slot])
                        m_project.events[index].properties[slot] = *event.properties[slot];
                for (const DescribedProperty& property : event.userProperties)
                    m_project.AddEventProperty(index, property.name, property.type, property.text, property.number);
                for (const DescribedParameter& parameter : event.parameters)
                    m_project.AddParameter(index, parameter.name, parameter.minimum, parameter.maximum,
                                           parameter.initial, parameter.volumeCurve, parameter.pitchCurve);
            }
        }

        bool SampleDeclared(const std::string& name) const
        {
            // A plain search is enough, since it runs only for names that were not found among the
            // built samples.
            for (const DescribedSample& sample : m_description.samples)
                if (sample.name == name)
                    return true;
            return false;
        }

        // Values that are right one by one but not together.
        bool CheckEventValues(const DescribedEvent& event)
        {
            // Unset slots count with their defaults, because a single given value can clash with a
            // default: a min_distance above the default max_distance is refused even though the
            // event never names the latter.
            auto value = [&](audio::EventPropertySlot slot) {
                return event.properties[slot] ? *event.properties[slot] : audio::kEventProperties[slot].defaultValue;
            };
            // The first failing check returns, so an event gets at most one of these two messages.
            if (value(audio::EVENTPROPERTY_3D_MINDISTANCE_SLOT) > value(audio::EVENTPROPERTY_3D_MAXDISTANCE_SLOT) ||
                value(audio::EVENTPROPERTY_3D_MAXDISTANCE_SLOT) <= 0.0f)
                return Fail(event.place, "the event \"" + event.path + "\": min_distance above max_distance, or "
                                                                        "max_distance 0");
            if (value(audio::EVENTPROPERTY_3D_CONEINSIDEANGLE_SLOT) > value(audio::EVENTPROPERTY_3D_CONEOUTSIDEANGLE_SLOT))
                return Fail(event.place, "the event \"" + event.path + "\": cone_inside above cone_outside");
            return true;
        }

        // The layer's readers take what was written (they check more than
        // the description's statements do, and the tool must never write a
        // file the program refuses).
        bool ReadBack(const BuiltProject& built)
        {
            std::string reason;
            const BuiltFile& project = built.files.front();
            audio::SoundProjectData projectData;
            audio::MemorySoundFileInput projectInput(project.bytes.data(), project.bytes.size());
            if (!audio::ReadSoundProject(projectInput, project.bytes.size(), projectData, reason))
                return Fail({m_description.file, 0}, "the project does not read back: " + reason);
            // Starts at 1 because file 0 is the project, read above. The first bank that fails
            // ends the check.
            for (size_t b = 1; b < built.files.size(); ++b)
            {
                const BuiltFile& bank = built.files[b];
                audio::SoundBankData bankData;
                audio::MemorySoundFileInput bankInput(bank.bytes.data(), bank.bytes.size());
                if (!audio::ReadSoundBank(bankInput, bank.bytes.size(), bankData, reason))
                    return Fail({m_description.file, 0}, "the bank " + bank.name + " does not read back: " + reason);
            }
            return true;
        }

        // Both references must outlive the builder.
        const SoundDescription& m_description;
        std::vector<DescriptionError>& m_errors;
        audio::SoundProjectData m_project;
        std::vector<audio::SoundBankData> m_banks;
        std::map<std::string, uint32_t> m_categories;
        std::map<std::string, uint32_t> m_groups;
        std::map<std::string, audio::VariationRecord> m_samples;
    };
}

std::string MakerText(const std::string& descriptionFile)
{
    return "made by tools/soundbank from " + BaseName(descriptionFile);
}

bool BuildSoundProject(const SoundDescription& description, BuiltProject& out, std::vector<DescriptionError>& errors)
{
    ProjectBuilder builder(description, errors);
    return builder.Build(out);
}

bool CheckDescriptionsAgree(const std::vector<SoundDescription>& descriptions, std::vector<DescriptionError>& errors)
{
    const size_t before = errors.size();
    std::map<std::string, SourcePlace> projects;
    std::map<std::string, SourcePlace> files;
    // Points into the descriptions passed in, which stay unchanged for the whole call.
    std::map<std::string, const DescribedCategory*> categories;
    auto where = [](const SourcePlace& place) { return place.file + ":" + std::to_string(place.line); };
    for (const SoundDescription& description : descriptions)
    {
        auto project = projects.emplace(description.project, description.projectPlace);
        if (!project.second)
            errors.push_back({description.projectPlace, "the project \"" + description.project +
                                                            "\" is described twice (also at " +
                                                            where(project.first->second) + ")"});
        auto file = files.emplace(description.project + ".fev", description.projectPlace);
        if (!file.second && project.second)
            errors.push_back({description.projectPlace, "the file " + description.project + ".fev clashes with " +
                                                            where(file.first->second)});
        for (const DescribedBank& bank : description.banks)
        {
            // Bank files of all descriptions go into one folder, so a bank name may occur only
            // once across them as well as within one.
            auto added = files.emplace(bank.name + ".fsb", bank.place);
            if (!added.second)
                errors.push_back({bank.place, "the file " + bank.name + ".fsb is written twice (also by " +
                                                  where(added.first->second) + ")"});
        }
        for (const DescribedCategory& category : description.categories)
        {
            // emplace leaves an existing entry alone, so every later declaration is compared with
            // the first one. Two projects may both declare "music" under "master" with volume 0.8,
            // but a second one with 0.7 is an error. Volumes must be exactly equal.
            auto seen = categories.emplace(category.name, &category);
            const DescribedCategory& first = *seen.first->second;
            if (!seen.second && (first.parent != category.parent || first.volume != category.volume))
                errors.push_back({category.place, "the category \"" + category.name +
                                                      "\" differs in parent or volume from " + where(first.place)});
        }
    }
    return errors.size() == before;
}

bool BuildSoundProjects(const std::vector<std::string>& paths, std::vector<BuiltProject>& out,
                        std::vector<DescriptionError>& errors)
{
    const size_t before = errors.size();
    std::vector<SoundDescription> descriptions(paths.size());
    // The result of each load is read from the growth of the error list, so all files are loaded
    // and reported before the decision below.
    for (size_t i = 0; i < paths.size(); ++i)
        LoadSoundDescription(paths[i], descriptions[i], errors);
    // Nothing is built unless every description loaded and they agree with each other.
    if (errors.size() != before || !CheckDescriptionsAgree(descriptions, errors))
        return false;
    // out[i] belongs to paths[i]. A failed build does not stop the others, so their errors are
    // reported too.
    out.assign(descriptions.size(), BuiltProject());
    for (size_t i = 0; i < descriptions.size(); ++i)
        BuildSoundProject(descriptions[i], out[i], errors);
    if (errors.size() == before)
        return true;
    // One failed project discards them all, so a caller never gets a partial set to write.
    out.clear();
    return false;
}

bool WriteSoundProjects(const std::vector<BuiltProject>& projects, const std::string& folder, std::string& reason)
{
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, error);
    if (error)
        return reason = "the folder " + folder + " cannot be made: " + error.message(), false;
    for (const BuiltProject& project : projects)
        for (const BuiltFile& file : project.files)
        {
            const std::filesystem::path target = std::filesystem::path(folder) / file.name;
            std::filesystem::path part = target;
            // The bytes go to a ".part" file that is renamed when complete, so a failed write
            // leaves the previous target as it was. This holds for each file by itself: those
            // renamed before a failure stay replaced.
            part += ".part";
            {
                std::ofstream out(part, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
                // Closing before the test makes it cover the final flush, when a full disk may
                // first show. A file that could not be opened also ends up in this test, as
                // writing to a failed stream does nothing.
                out.close();
                if (!out)
                {
                    std::filesystem::remove(part, error);
                    return reason = "cannot write " + part.string(), false;
                }
            }
            // Runs after the block above has closed the stream, as some systems refuse to rename
            // an open file. An existing target is replaced.
            std::filesystem::rename(part, target, error);
            if (error)
            {
                std::filesystem::remove(part, error);
                return reason = "cannot write " + target.string(), false;
            }
        }
    return true;
}

} // namespace soundbank
