/*
 * Loads sound projects into numbered slots, hands out handles to them and answers queries about
 * their groups, properties and reverb presets. A load reads the project file and its banks with
 * the lock released, then checks the slots again, merges the project's categories into the
 * system's shared list and registers it. Handles carry the system's serial, a kind, the slot's
 * generation and an index, and the queries that take one resolve it anew on each call. Releasing a
 * project advances its slot's generation, which is what makes the handles given out for it fail
 * from then on.
 */
#include "core/MessageSink.h"
#include "platform/audio/EventSystemRun.h"
#include "platform/audio/HookFile.h"
#include "platform/audio/SoundFileFormat.h"

#include <algorithm>
#include <cstring>

namespace audio
{
namespace
{
    // Project files are tables of names; anything larger is not one.
    constexpr uint32_t kMaxProjectFileSize = 64u << 20;

    // The trailing slash is kept so that a bank's file name can be appended as it is:
    // "media/sound/game.dat" gives "media/sound/". A path without a slash gives an empty folder,
    // and the bank name is then used alone.
    std::string FolderOf(const std::string& path)
    {
        size_t slash = path.find_last_of("/\\");
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }

    // Frees a project made with the system's memory.
    void DeleteProject(std::pmr::memory_resource* memory, ProjectRuntime* project)
    {
        // delete_object runs the destructor and returns the block to the given resource, so this
        // must be the same resource that new_object took it from; a plain delete would not match.
        std::pmr::polymorphic_allocator<ProjectRuntime>(memory).delete_object(project);
    }
}

void ReportRefusedProject(const std::string& file, const std::string& reason)
{
    // The reason goes through "%s" because it can hold bank paths and project names, where a
    // percent sign would otherwise be read as a format.
    ReportRefusedFile("Sound project", file.c_str(), "%s", reason.c_str());
}

uint64_t EventSystemLocal::MakeHandle(HandleKind kind, uint32_t generation, uint32_t index) const
{
    return PackHandle(kind, m_serial, generation, index);
}

// Accepts a handle of any kind that lives inside a project, so callers check the kind first. A
// project handle's index is the slot itself; the other kinds keep the slot in the high 16 bits and
// a position within the project in the low 16, so 0x20005 is item 5 of slot 2. The position is not
// compared with any table here; that is left to the caller, which knows the table.
ProjectRuntime* EventSystemLocal::ResolveProject(uint64_t value, uint32_t* slotIndex, uint32_t* localIndex)
{
    // Each system stamps its own serial into its handles, so one made under a different serial is
    // turned away before its index is used.
    if (HandleSerialOf(value) != m_serial)
        return nullptr;
    HandleKind kind = HandleKindOf(value);
    uint32_t index = HandleIndexOf(value);
    uint32_t slot = kind == HandleKind::EventProject ? index : index >> 16;
    if (slot >= kMaxProjects)
        return nullptr;
    const ProjectSlot& entry = m_projects[slot];
    // Both conditions are needed: an empty slot has no project to return, and a refilled slot has
    // one that the old handle does not mean. The generation tells the two occupants apart.
    if (!entry.project || (entry.generation & kHandleGenerationMask) != HandleGenerationOf(value))
        return nullptr;
    if (kind == HandleKind::EventProject && index >= kMaxProjects)
        return nullptr;
    *slotIndex = slot;
    if (localIndex)
        *localIndex = index & 0xFFFF;
    return entry.project;
}

ProjectRuntime* EventSystemLocal::ResolveProjectHandle(EventProject project, uint32_t* slotIndex)
{
    if (HandleKindOf(project.value) != HandleKind::EventProject)
        return nullptr;
    return ResolveProject(project.value, slotIndex, nullptr);
}

// Slots are reused, so their order says nothing about age; loadOrder does. The list is built
// afresh on each call and holds plain pointers, which end with the release of their project, so it
// must not be kept.
std::vector<const ProjectRuntime*> EventSystemLocal::ProjectsInLoadOrder() const
{
    std::vector<const ProjectRuntime*> order;
    for (const ProjectSlot& slot : m_projects)
        if (slot.project)
            order.push_back(slot.project);
    std::sort(order.begin(), order.end(),
              [](const ProjectRuntime* a, const ProjectRuntime* b) { return a->loadOrder < b->loadOrder; });
    return order;
}

ProjectRuntime* EventSystemLocal::ResolveGroup(EventGroup group, uint32_t* projectIndex, uint32_t* groupIndex)
{
    if (HandleKindOf(group.value) != HandleKind::EventGroup)
        return nullptr;
    ProjectRuntime* project = ResolveProject(group.value, projectIndex, groupIndex);
    // A group handle's low 16 bits index the project-wide group table, and this bound is what lets
    // callers use groupIndex on data.groups without testing it again.
    if (!project || *groupIndex >= project->groups.size())
        return nullptr;
    return project;
}

RESULT EventSystemLocal::load(const char* name, const void* info, EventProject* project)
{
    return Run(
        "EventSystem::load",
        [&]() -> RESULT {
            if (!name || !project || info)
                return ERR_INVALID_PARAM;
            if (!m_initialized)
                return ERR_UNINITIALIZED;
            RESULT result = LoadProject(name, project);
            // The handle's text can be made only after the load has succeeded, since on failure
            // the project output is left as the caller had it.
            if (result == OK && m_logging)
                m_logOutput = HandleText(project->value);
            return result;
        },
        name);
}

RESULT EventSystemLocal::LoadProject(const char* name, EventProject* out)
{
    // Loading a file that is already loaded gives the existing project's handle and counts
    // nothing, so a single release unloads it for everyone who loaded it. File names are compared
    // as exact text: two spellings of one path do not match here.
    for (uint32_t i = 0; i < kMaxProjects; ++i)
        if (m_projects[i].project && m_projects[i].project->fileName == name)
        {
            *out = EventProject(MakeHandle(HandleKind::EventProject, m_projects[i].generation, i));
            return OK;
        }

    // Files are read without the lock, so that no other call (the mixer
    // above all) waits for a disk; the new project is private until it is
    // registered below.
    std::string fileName = name;
    // Copied while the lock is still held, because the reading below runs without it and should
    // not depend on a member that other calls can reach.
    FileHooks hooks = m_files;
    std::pmr::polymorphic_allocator<ProjectRuntime> allocator(Memory());
    ProjectRuntime* project = allocator.new_object<ProjectRuntime>(Memory());
    std::string reason;
    RESULT result = OK;
    WithoutLock([&] {
        try
        {
            HookFile file(hooks);
            result = file.Open(fileName);
            if (result != OK)
                reason = "cannot be opened";
            else if (file.Size() > kMaxProjectFileSize)
            {
                result = ERR_FORMAT;
                reason = "larger than a project file can be";
            }
            else
            {
                // The size test comes first so that a huge file cannot cause an equally huge
                // allocation: the buffer is at most 64 << 20, or 67108864, bytes, and a file of
                // exactly that size is still read.
                std::vector<uint8_t> bytes(file.Size());
                if (!file.Read(bytes.data(), file.Size()))
                {
                    result = ERR_FORMAT;
                    reason = "cannot be read whole";
                }
                else
                {
                    MemorySoundFileInput input(bytes.data(), bytes.size());
                    if (!ReadSoundProject(input, bytes.size(), project->data, reason))
                        result = ERR_FORMAT;
                }
            }
            // The runtime tables are also built without the lock, since this opens every bank.
            // BuildRuntime therefore works on the private project and the copied hooks, and leaves
            // m_projects and m_categories alone.
            if (result == OK)
            {
                project->fileName = fileName;
                result = BuildRuntime(*project, FolderOf(fileName), hooks, reason);
            }
        }
        catch (const std::bad_alloc&)
        {
            // Turned into a result here so that control reaches the common failure path below; the
            // project is held by a raw pointer, and an exception leaving this function would leak
            // it.
            result = ERR_MEMORY;
            reason = "out of memory";
        }
    });

    // kMaxProjects stands for "no free slot". The loop does not stop at the first gap, because
    // each loaded project must still be compared by file and by name. With slots 0 and 2 in use,
    // it ends with 1.
    uint32_t free = kMaxProjects;
    if (result == OK)
    {
        for (uint32_t i = 0; i < kMaxProjects; ++i)
        {
            ProjectRuntime* other = m_projects[i].project;
            if (!other)
            {
                free = std::min(free, i);
                continue;
            }
            // The check at the top of the function was made before the lock was released, so it
            // has to be repeated now that the lock is held again.
            if (other->fileName == project->fileName)
            {
                // Loaded by another thread meanwhile: that one stays.
                DeleteProject(Memory(), project);
                *out = EventProject(MakeHandle(HandleKind::EventProject, m_projects[i].generation, i));
                return OK;
            }
            // Project names must be unique because getProject searches by name alone and every
            // group and event path starts with the project's name.
            if (other->name == project->name)
            {
                result = ERR_ERROR;
                reason = "a project named \"" + std::string(project->name) + "\" is loaded already";
            }
        }
        if (result == OK && free == kMaxProjects)
        {
            result = ERR_ERROR;
            reason = "too many projects are loaded";
        }
    }
    if (result != OK)
    {
        // The private project was never registered, so deleting it undoes the whole load. The
        // report uses the local fileName and reason, which outlive it.
        DeleteProject(Memory(), project);
        // A project file that is not there is the caller's business; one
        // that is there and cannot be used is damage worth a line.
        if (!(result == ERR_FILE_NOTFOUND && reason == "cannot be opened"))
            ReportRefusedProject(fileName, reason);
        return result;
    }
    // Merging waits until nothing can refuse the project any more, because categories added to the
    // shared list are not taken out again. It comes before registration, so a project in a slot
    // already has its category map.
    MergeCategories(*project);
    project->loadOrder = ++m_loadCounter;
    m_projects[free].project = project;
    *out = EventProject(MakeHandle(HandleKind::EventProject, m_projects[free].generation, free));
    return OK;
}

// Fills in the runtime tables from the parsed records in the order they depend on each other:
// banks, samples, groups, events, then the path maps. On failure it returns with the project half
// built and reason set, and the caller deletes the project.
RESULT EventSystemLocal::BuildRuntime(ProjectRuntime& project, const std::string& folder, const FileHooks& hooks,
                                      std::string& reason)
{
    const SoundProjectData& data = project.data;
    // Set before the groups, whose paths begin with it.
    project.name = data.Text(data.name);

    // Banks: their tables, read now, tell what the variations refer to.
    project.banks.reserve(data.banks.size());
    uint32_t samples = 0;
    uint32_t syncPoints = 0;
    for (const BankRecord& record : data.banks)
    {
        project.banks.emplace_back(Memory());
        BankRuntime& bank = project.banks.back();
        bank.path = folder + std::string(data.Text(record.file));
        HookFile file(hooks);
        std::string path(bank.path);
        if (file.Open(path) != OK)
        {
            reason = "its bank " + path + " cannot be opened";
            return ERR_FILE_NOTFOUND;
        }
        std::string why;
        if (!ReadSoundBank(file, file.Size(), bank.tables, why))
        {
            reason = "its bank " + path + ": " + why;
            return ERR_FORMAT;
        }
        // Samples and sync points are numbered through all banks of the project. With banks of 300
        // and 200 samples, firstSample is 0 and then 300, so sample 5 of the second bank is
        // project sample 305.
        bank.firstSample = samples;
        bank.firstSyncPoint = syncPoints;
        samples += uint32_t(bank.tables.samples.size());
        syncPoints += uint32_t(bank.tables.syncPoints.size());
        // Exactly 65536 is allowed: the highest index is then 65535, which still fits in 16 bits.
        if (samples > 0x10000 || syncPoints > 0x10000)
        {
            reason = "more than 65536 samples or sync points in its banks";
            return ERR_FORMAT;
        }
    }
    project.samples.resize(samples);
    for (uint32_t b = 0; b < project.banks.size(); ++b)
        for (uint32_t s = 0; s < project.banks[b].tables.samples.size(); ++s)
        {
            SampleRuntime& sample = project.samples[project.banks[b].firstSample + s];
            sample.bank = b;
            sample.index = s;
        }
    // A variation's sample number counts within its own bank, so it can be checked only now that
    // the bank's table has been read; the project file alone cannot show a mismatch.
    for (const VariationRecord& variation : data.variations)
        if (variation.sample >= project.banks[variation.bank].tables.samples.size())
        {
            reason = "a variation names a sample its bank does not have";
            return ERR_FORMAT;
        }

    // Paths of groups and events; both tables are complete before the maps
    // take views of their texts.
    project.groups.reserve(data.groups.size());
    for (uint32_t g = 0; g < data.groups.size(); ++g)
    {
        const GroupRecord& record = data.groups[g];
        project.groups.emplace_back(Memory());
        GroupRuntime& group = project.groups.back();
        // A parent's path is read here, so a parent must come before its children in the table. In
        // a project "Game", a group "Weapons" with a child "Guns" gives "Game/Weapons" and
        // "Game/Weapons/Guns"; an event "Shot" in the latter becomes "Game/Weapons/Guns/Shot".
        const std::pmr::string& parent = record.parent == kNoIndex ? project.name : project.groups[record.parent].path;
        group.path = parent;
        group.path += '/';
        group.path += data.Text(record.name);
        if (record.parent == kNoIndex)
            project.topGroups.push_back(g);
        else
            project.groups[record.parent].groups.push_back(g);
    }
    project.templates.reserve(data.events.size());
    for (uint32_t e = 0; e < data.events.size(); ++e)
    {
        const EventRecord& record = data.events[e];
        project.templates.emplace_back(Memory());
        TemplateRuntime& templ = project.templates.back();
        templ.path = project.groups[record.group].path;
        templ.path += '/';
        templ.path += data.Text(record.name);
        project.groups[record.group].events.push_back(e);
    }
    // emplace refuses a key that is already there, which is how duplicate paths are found. From
    // here on the groups and their paths must stay where they are, since the map's keys point into
    // those strings; the same holds for the templates below.
    for (uint32_t g = 0; g < project.groups.size(); ++g)
        if (!project.groupByPath.emplace(project.groups[g].path, g).second)
        {
            reason = "two groups are named " + std::string(project.groups[g].path);
            return ERR_FORMAT;
        }
    for (uint32_t e = 0; e < project.templates.size(); ++e)
        if (!project.eventByPath.emplace(project.templates[e].path, e).second)
        {
            reason = "two events are named " + std::string(project.templates[e].path);
            return ERR_FORMAT;
        }
    return OK;
}

// Categories are shared by name across projects, and categoryMap translates a project's own
// category numbers into positions in m_categories. If the system holds its root at 0 and "sfx" at
// 1, a project listing "sfx" and then "guns" under it gets the map 1, 2. ReleaseProject leaves the
// shared list untouched, so a later project finds the same categories again.
void EventSystemLocal::MergeCategories(ProjectRuntime& project)
{
    const SoundProjectData& data = project.data;
    project.categoryMap.resize(data.categories.size());
    for (uint32_t i = 0; i < data.categories.size(); ++i)
    {
        const CategoryRecord& record = data.categories[i];
        std::string_view name = data.Text(record.name);
        uint32_t found = kNoIndex;
        // The search starts at 1 because entry 0 is the root that top-level categories hang from.
        // A match keeps its existing parent and volume; the values in this project's record are
        // ignored.
        for (uint32_t c = 1; c < m_categories.size() && found == kNoIndex; ++c)
            if (m_categories[c].name == name)
                found = c;
        if (found == kNoIndex)
        {
            CategoryNode node;
            node.name = std::pmr::string(name, Memory());
            // The parent is translated through the part of the map already filled, so a parent
            // must be listed before its children.
            node.parent = record.parent == kNoIndex ? 0 : project.categoryMap[record.parent];
            node.volume = record.volume;
            // The size before push_back is the index the new node will have.
            found = uint32_t(m_categories.size());
            m_categories.push_back(std::move(node));
            if (m_categories.back().parent == 0)
                m_masterChildren.push_back(found);
        }
        project.categoryMap[i] = found;
    }
    for (uint32_t e = 0; e < data.events.size(); ++e)
    {
        uint32_t category = data.events[e].category;
        // An event without a category belongs to the root, so code that walks up from a template's
        // category has a valid start.
        project.templates[e].category = category == kNoIndex ? 0 : project.categoryMap[category];
    }
}

// The slot must hold a project, which release makes sure of by resolving the handle first.
// Template data is freed while the project is still registered and intact, and the project itself
// is deleted last.
void EventSystemLocal::ReleaseProject(uint32_t index)
{
    ProjectSlot& entry = m_projects[index];
    ProjectRuntime* project = entry.project;
    for (uint32_t t = 0; t < project->templates.size(); ++t)
        FreeTemplateData(*project, t);
    entry.project = nullptr;
    // The slot may be refilled by the next load, and the new generation keeps old handles from
    // reaching its new occupant. When the count wraps to 0 it is moved on to 1, so 0 is skipped.
    entry.generation = (entry.generation + 1) & kHandleGenerationMask;
    if (entry.generation == 0)
        entry.generation = 1;
    DeleteProject(Memory(), project);
}

RESULT EventSystemLocal::getProject(const char* name, EventProject* out)
{
    return Run(
        "EventSystem::getProject",
        [&]() -> RESULT {
            if (!name || !out)
                return ERR_INVALID_PARAM;
            // Matches the name stored inside the project file, not the file name given to load.
            // Names are unique among loaded projects, so the first match is the only one.
            for (uint32_t i = 0; i < kMaxProjects; ++i)
                if (m_projects[i].project && m_projects[i].project->name == name)
                {
                    *out = EventProject(MakeHandle(HandleKind::EventProject, m_projects[i].generation, i));
                    return OK;
                }
            return ERR_NOT_FOUND;
        },
        name);
}

RESULT EventSystemLocal::release(EventProject project)
{
    return Run(
        "EventProject::release",
        [&]() -> RESULT {
            uint32_t index = 0;
            if (!ResolveProjectHandle(project, &index))
                return ERR_INVALID_HANDLE;
            ReleaseProject(index);
            return OK;
        },
        project);
}

RESULT EventSystemLocal::getInfo(EventProject project, int* index, std::string* name)
{
    return Run(
        "EventProject::getInfo",
        [&]() -> RESULT {
            uint32_t slot = 0;
            ProjectRuntime* runtime = ResolveProjectHandle(project, &slot);
            if (!runtime)
                return ERR_INVALID_HANDLE;
            // Either output may be null. The index is the slot number, which depends on which
            // slots were free at load time and is not the load order.
            if (index)
                *index = int(slot);
            if (name)
                *name = runtime->name;
            return OK;
        },
        project);
}

RESULT EventSystemLocal::getGroup(EventProject project, const char* name, bool cacheevents, EventGroup* group)
{
    return Run(
        "EventProject::getGroup",
        [&]() -> RESULT {
            uint32_t slot = 0;
            ProjectRuntime* runtime = ResolveProjectHandle(project, &slot);
            if (!runtime)
                return ERR_INVALID_HANDLE;
            if (!name || !group)
                return ERR_INVALID_PARAM;
            // The name is the full path, starting with the project's name, such as "Game/Weapons";
            // "Weapons" alone is not found.
            auto found = runtime->groupByPath.find(std::string_view(name));
            if (found == runtime->groupByPath.end())
                return ERR_NOT_FOUND;
            *group = EventGroup(MakeHandle(HandleKind::EventGroup, m_projects[slot].generation, slot << 16 | found->second));
            if (m_logging)
                m_logOutput = HandleText(group->value);
            return OK;
        },
        project, name, cacheevents);
}

RESULT EventSystemLocal::getGroupByIndex(EventProject project, int index, bool cacheevents, EventGroup* group)
{
    return Run(
        "EventProject::getGroupByIndex",
        [&]() -> RESULT {
            uint32_t slot = 0;
            ProjectRuntime* runtime = ResolveProjectHandle(project, &slot);
            if (!runtime)
                return ERR_INVALID_HANDLE;
            // The index counts top-level groups only, but the handle stores the group's place in
            // the whole table. If topGroups holds 0 and 4, index 1 in slot 2 gives a handle index
            // of 0x20004.
            if (!group || index < 0 || size_t(index) >= runtime->topGroups.size())
                return ERR_INVALID_PARAM;
            *group = EventGroup(
                MakeHandle(HandleKind::EventGroup, m_projects[slot].generation, slot << 16 | runtime->topGroups[size_t(index)]));
            return OK;
        },
        project, index, cacheevents);
}

RESULT EventSystemLocal::getNumGroups(EventProject project, int* count)
{
    return Run(
        "EventProject::getNumGroups",
        [&]() -> RESULT {
            uint32_t slot = 0;
            ProjectRuntime* runtime = ResolveProjectHandle(project, &slot);
            if (!runtime)
                return ERR_INVALID_HANDLE;
            // Only top-level groups are counted, which is the range getGroupByIndex accepts;
            // nested groups are not included.
            if (!count)
                return ERR_INVALID_PARAM;
            *count = int(runtime->topGroups.size());
            return OK;
        },
        project);
}

RESULT EventSystemLocal::getNumEvents(EventProject project, int* count)
{
    return Run(
        "EventProject::getNumEvents",
        [&]() -> RESULT {
            uint32_t slot = 0;
            ProjectRuntime* runtime = ResolveProjectHandle(project, &slot);
            if (!runtime)
                return ERR_INVALID_HANDLE;
            if (!count)
                return ERR_INVALID_PARAM;
            *count = int(runtime->templates.size());
            return OK;
        },
        project);
}

RESULT EventSystemLocal::getEventByProjectIndex(EventProject project, int index, uint32_t mode, Event* event)
{
    return Run(
        "EventProject::getEventByProjectIndex",
        [&]() -> RESULT {
            uint32_t slot = 0;
            ProjectRuntime* runtime = ResolveProjectHandle(project, &slot);
            if (!runtime)
                return ERR_INVALID_HANDLE;
            // The index runs over the events of all groups in the order of the project file, from
            // 0 up to one less than getNumEvents reports.
            if (!event || index < 0 || size_t(index) >= runtime->templates.size())
                return ERR_INVALID_PARAM;
            return HandOut(nullptr, slot, uint32_t(index), mode, event);
        },
        project, index, mode);
}

RESULT EventSystemLocal::getInfo(EventGroup group, int* index, std::string* name)
{
    return Run(
        "EventGroup::getInfo",
        [&]() -> RESULT {
            uint32_t slot = 0;
            uint32_t g = 0;
            ProjectRuntime* project = ResolveGroup(group, &slot, &g);
            if (!project)
                return ERR_INVALID_HANDLE;
            if (index)
                *index = int(g);
            // This is the group's own name without its path, while the index above is its place in
            // the project-wide table, not among its siblings.
            if (name)
                *name = project->data.Text(project->data.groups[g].name);
            return OK;
        },
        group);
}

RESULT EventSystemLocal::getParentGroup(EventGroup group, EventGroup* parent)
{
    return Run(
        "EventGroup::getParentGroup",
        [&]() -> RESULT {
            uint32_t slot = 0;
            uint32_t g = 0;
            ProjectRuntime* project = ResolveGroup(group, &slot, &g);
            if (!project)
                return ERR_INVALID_HANDLE;
            if (!parent)
                return ERR_INVALID_PARAM;
            // A top-level group gives an empty handle together with OK, so a caller climbing the
            // tree can tell the top from an error.
            uint32_t above = project->data.groups[g].parent;
            *parent = above == kNoIndex ? EventGroup()
                                        : EventGroup(MakeHandle(HandleKind::EventGroup, m_projects[slot].generation,
                                                                slot << 16 | above));
            return OK;
        },
        group);
}

RESULT EventSystemLocal::getNumProperties(EventGroup group, int* count)
{
    return Run(
        "EventGroup::getNumProperties",
        [&]() -> RESULT {
            uint32_t slot = 0;
            uint32_t g = 0;
            ProjectRuntime* project = ResolveGroup(group, &slot, &g);
            if (!project)
                return ERR_INVALID_HANDLE;
            if (!count)
                return ERR_INVALID_PARAM;
            *count = int(project->data.groups[g].userPropertyCount);
            return OK;
        },
        group);
}

// Common part of the typed getters: the caller passes either value for the raw 32 bits or text for
// a string. It does not go through Run itself, so it is to be called from within a getter's Run.
RESULT EventSystemLocal::GroupProperty(EventGroup group, int index, USERPROPERTY_TYPE type, uint32_t* value,
                                       std::string* text)
{
    uint32_t slot = 0;
    uint32_t g = 0;
    ProjectRuntime* project = ResolveGroup(group, &slot, &g);
    if (!project)
        return ERR_INVALID_HANDLE;
    const GroupRecord& record = project->data.groups[g];
    // The index counts within the group's own run of the shared property table: with
    // firstUserProperty 12, index 2 reads record 14. Two null outputs mean that the getter's
    // caller passed null.
    if (index < 0 || uint32_t(index) >= record.userPropertyCount || (!value && !text))
        return ERR_INVALID_PARAM;
    const UserPropertyRecord& property = project->data.userProperties[record.firstUserProperty + uint32_t(index)];
    // There is no conversion between types: asking for an int where a float is stored fails with
    // ERR_INVALID_PARAM.
    if (property.type != type)
        return ERR_INVALID_PARAM;
    if (text)
        *text = project->data.Text(property.value);
    else
        *value = property.value;
    return OK;
}

RESULT EventSystemLocal::getPropertyByIndex(EventGroup group, int index, int* value)
{
    return Run(
        "EventGroup::getPropertyByIndex",
        [&]() -> RESULT {
            uint32_t bits = 0;
            // A null value is passed on as a null output, which GroupProperty refuses; the result
            // is OK only when value can be written.
            RESULT result = GroupProperty(group, index, USERPROPERTY_INT, value ? &bits : nullptr, nullptr);
            if (result == OK)
                *value = int32_t(bits);
            return result;
        },
        group, index);
}

RESULT EventSystemLocal::getPropertyByIndex(EventGroup group, int index, float* value)
{
    return Run(
        "EventGroup::getPropertyByIndex",
        [&]() -> RESULT {
            uint32_t bits = 0;
            RESULT result = GroupProperty(group, index, USERPROPERTY_FLOAT, value ? &bits : nullptr, nullptr);
            // The stored bits are the float itself, so they are copied and not converted:
            // 0x3F800000 becomes 1.0, where a cast would give 1065353216.
            if (result == OK)
                std::memcpy(value, &bits, 4);
            return result;
        },
        group, index);
}

RESULT EventSystemLocal::getPropertyByIndex(EventGroup group, int index, std::string* value)
{
    return Run(
        "EventGroup::getPropertyByIndex",
        [&]() -> RESULT { return GroupProperty(group, index, USERPROPERTY_STRING, nullptr, value); }, group, index);
}

RESULT EventSystemLocal::getReverbPreset(const char* name, REVERB_PROPERTIES* properties, int* index)
{
    return Run(
        "EventSystem::getReverbPreset",
        [&]() -> RESULT {
            if (!name)
                return ERR_INVALID_PARAM;
            // Presets are numbered through all projects in load order. With 3 presets in the first
            // project and 2 in the second, the second's last preset has index 4. If two projects
            // use the same preset name, the one loaded first wins.
            int position = 0;
            for (const ProjectRuntime* project : ProjectsInLoadOrder())
                for (const ReverbPresetRecord& preset : project->data.presets)
                {
                    if (project->data.Text(preset.name) == name)
                    {
                        if (properties)
                            *properties = preset.properties;
                        if (index)
                            *index = position;
                        return OK;
                    }
                    ++position;
                }
            return ERR_NOT_FOUND;
        },
        name);
}

RESULT EventSystemLocal::getReverbPresetByIndex(int index, REVERB_PROPERTIES* properties, std::string* name)
{
    return Run(
        "EventSystem::getReverbPresetByIndex",
        [&]() -> RESULT {
            // Reverses the numbering of getReverbPreset by taking off each project's count in
            // turn: with projects of 3 and 2 presets, index 4 becomes 1 in the second. Releasing a
            // project shifts the indexes of those loaded after it, so they should not be stored.
            int position = index;
            for (const ProjectRuntime* project : ProjectsInLoadOrder())
            {
                if (position >= 0 && size_t(position) < project->data.presets.size())
                {
                    const ReverbPresetRecord& preset = project->data.presets[size_t(position)];
                    if (properties)
                        *properties = preset.properties;
                    if (name)
                        *name = project->data.Text(preset.name);
                    return OK;
                }
                position -= int(project->data.presets.size());
            }
            // Reached when the index is at or past the total, when it is negative, or when no
            // project is loaded.
            return ERR_INVALID_PARAM;
        },
        index);
}

} // namespace audio
