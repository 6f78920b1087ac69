/*
 * Runs skinned decals from spawn to removal in records and vertex slots reserved up front.
 * AddDecal links a record into its mesh's list and into the age list, whose front is the next to
 * be dropped. While buildJob is set a decal is neither drawn nor copied; Update collects the ended
 * job and then either frees the record or leaves it drawable. A record leaves its mesh's list
 * first, and Destroy then undoes the rest. Vertex slots are share-counted, so a decal and its
 * copies can go in any order.
 */
#include "world/DecalManager.h"

#include "app/IJob.h"
#include "world/DecalRenderer.h"

#include <algorithm>

// ---- CDecalVertexPool

namespace
{
// 32 + 320000 = 320032 bytes from one slot to the next.
constexpr uint32_t kSlotStride = sizeof(CDecalVertexPool::SSlotHeader) + CDecalVertexPool::kSlotDataBytes;
}

CDecalVertexPool::CDecalVertexPool()
{
    m_memory = static_cast<uint8_t*>(MemAllocTagged(size_t(kSlotStride) * kSlotCount, MEMTAG_DECAL));
    m_freeSlots.Reserve(kSlotCount);
    // The stack pops from the back: slot 0 is handed out first. A slot's
    // header is written when Alloc hands it out, so a slot never used never
    // takes its pages (one slot is 320 KB).
    for (uint32_t i = kSlotCount; i-- > 0;)
        m_freeSlots.PushBack(i);
    m_freeBytes = uint64_t(kSlotDataBytes) * kSlotCount;
}

CDecalVertexPool::~CDecalVertexPool() { MemFree(m_memory); }

uint8_t* CDecalVertexPool::Alloc(uint32_t bytes, SSlotHeader*& header)
{
    CMutexLock lock(m_lock);
    if (m_freeSlots.Empty() || bytes > kSlotDataBytes)
        return nullptr;
    const uint32_t slot = m_freeSlots.Back();
    m_freeSlots.PopBack();
    header = reinterpret_cast<SSlotHeader*>(m_memory + size_t(kSlotStride) * slot);
    *header = SSlotHeader{1, bytes, bytes ^ kGuardXor, {}};
    // Only the requested bytes are charged, though the whole slot is taken: 96 bytes lower the
    // total by 96. ReleaseShare gives back the same amount from the header's size.
    m_freeBytes -= bytes;
    return reinterpret_cast<uint8_t*>(header + 1);
}

void CDecalVertexPool::AddShare(uint8_t* data)
{
    CMutexLock lock(m_lock);
    ++HeaderOf(data).shareCount;
}

void CDecalVertexPool::ReleaseShare(uint8_t* data)
{
    CMutexLock lock(m_lock);
    SSlotHeader& header = HeaderOf(data);
    // A count already at 0 means the slot is on the free stack; pushing it again would hand one
    // slot to two decals.
    if (header.shareCount == 0 || --header.shareCount > 0)
        return;
    m_freeBytes += header.size;
    // The slot number comes back from the header's offset: 960096 / 320032 = 3.
    m_freeSlots.PushBack(uint32_t((reinterpret_cast<uint8_t*>(&header) - m_memory) / kSlotStride));
}

uint32_t CDecalVertexPool::GetFreeSlotCount() const
{
    CMutexLock lock(m_lock);
    return m_freeSlots.Count();
}

uint64_t CDecalVertexPool::GetFreeBytes() const
{
    CMutexLock lock(m_lock);
    return m_freeBytes;
}

// ---- CDecalManager

CDecalManager::CDecalManager(IDecalTextureSource& textures)
    : m_textures(textures), m_records(new SDecal[kRecordCount])
{
    m_freeRecords.Reserve(kRecordCount);
    for (uint32_t i = kRecordCount; i-- > 0;)
        m_freeRecords.PushBack(&m_records[i]);
}

CDecalManager::~CDecalManager() { Clear(); }

CDecalManager::SDecals* CDecalManager::FindList(CEntity* mesh) const
{
    auto* entry = m_meshes.Find(mesh);
    return entry != nullptr ? &entry->value : nullptr;
}

bool CDecalManager::JobEnded(const IJob* job)
{
    const EJobStatus status = job->GetStatus();
    return status == EJS_DONE || status == EJS_FAILED;
}

bool CDecalManager::CanSpawn() const
{
    // An ended job still counts until Update has collected it, because DropOldest would delete the
    // job along with the decal. Ask this before AddDecal, which does not check it.
    return !(m_ageCount >= kMaxDecals && m_ageFirst != nullptr && m_ageFirst->buildJob != nullptr);
}

void CDecalManager::InitRecord(SDecal& record)
{
    record.next = record.previous = record.ageNext = record.agePrevious = nullptr;
    record.owner = nullptr;
    record.buildJob = nullptr;
    record.vertices = nullptr;
    record.vertexCount = 0;
    record.chunkStarts = TDynArray<uint32_t>();
    record.state = SDecalState();
    record.radius = 0.0f;
    record.id = 0;
    record.writing.store(0);
    record.drawing.store(0);
}

SDecal* CDecalManager::AllocRecord()
{
    if (m_freeRecords.Empty())
        return nullptr;
    SDecal* record = m_freeRecords.Back();
    m_freeRecords.PopBack();
    ++m_recordsInUse;
    InitRecord(*record);
    return record;
}

void CDecalManager::FreeRecord(SDecal* record)
{
    // Records are reused without being destroyed, so the array's memory is given up here instead
    // of staying with an idle record.
    record->chunkStarts = TDynArray<uint32_t>();
    m_freeRecords.PushBack(record);
    --m_recordsInUse;
}

void CDecalManager::LinkIntoMesh(SDecals& list, SDecal* record)
{
    record->previous = list.last;
    record->next = nullptr;
    if (list.last != nullptr)
        list.last->next = record;
    else
        list.first = record;
    list.last = record;
    ++list.count;
}

// Each conditional picks the link that points at the record, either a neighbour's or the list's
// own end. Removing a sole record therefore leaves first and last null.
void CDecalManager::UnlinkFromMesh(SDecals& list, SDecal* record)
{
    (record->previous != nullptr ? record->previous->next : list.first) = record->next;
    (record->next != nullptr ? record->next->previous : list.last) = record->previous;
    record->next = record->previous = nullptr;
    --list.count;
}

void CDecalManager::AppendToAge(SDecal* record)
{
    record->agePrevious = m_ageLast;
    record->ageNext = nullptr;
    if (m_ageLast != nullptr)
        m_ageLast->ageNext = record;
    else
        m_ageFirst = record;
    m_ageLast = record;
    ++m_ageCount;
}

void CDecalManager::UnlinkFromAge(SDecal* record)
{
    (record->agePrevious != nullptr ? record->agePrevious->ageNext : m_ageFirst) = record->ageNext;
    (record->ageNext != nullptr ? record->ageNext->agePrevious : m_ageLast) = record->agePrevious;
    record->ageNext = record->agePrevious = nullptr;
    --m_ageCount;
}

// The record must already be out of its mesh's list and its job deleted, since neither is handled
// here. A slot shared with copies stays in use until its last share goes.
void CDecalManager::Destroy(SDecal* record)
{
    if (record->vertices != nullptr)
        m_pool.ReleaseShare(record->vertices);
    record->vertices = nullptr;
    record->state.ReleaseTextures(m_textures);
    UnlinkFromAge(record);
    FreeRecord(record);
}

void CDecalManager::DropOldest()
{
    // The age list must not be empty; both callers come here only at the limit.
    SDecal* oldest = m_ageFirst;
    if (SDecals* list = FindList(oldest->owner))
    {
        UnlinkFromMesh(*list, oldest);
        if (list->count == 0)
            m_meshes.Remove(oldest->owner);
    }
    delete oldest->buildJob;
    oldest->buildJob = nullptr;
    Destroy(oldest);
}

uint32_t CDecalManager::AddDecal(CEntity* mesh, SDecal* record)
{
    // The drop comes before Insert because it may remove this same mesh's entry. The new record is
    // already allocated by now, which is why there is one record more than the limit.
    if (m_ageCount >= kMaxDecals)
        DropOldest();
    record->id = m_nextId++;
    record->owner = mesh;
    auto entry = m_meshes.Insert(mesh);
    if (!entry.existed)
        entry->value = SDecals();
    LinkIntoMesh(entry->value, record);
    AppendToAge(record);
    return record->id;
}

void CDecalManager::CopyDecals(CEntity* from, CEntity* to)
{
    const SDecals* source = FindList(from);
    // Copying a mesh onto itself would append clones to the list being walked.
    if (source == nullptr || from == to)
        return;
    for (SDecal* decal = source->first; decal != nullptr; decal = decal->next)
    {
        if (decal->buildJob != nullptr || decal->vertices == nullptr)
            continue;
        if (m_ageCount >= kMaxDecals)
        {
            SDecal* oldest = m_ageFirst;
            // The decal being copied must survive its own copy, and a running job must not be
            // deleted. Skipping instead of stopping lets later ones through: if the first source
            // decal is the oldest of 100, it is passed over, and the second one's copy then drops
            // it.
            if (oldest == decal || (oldest->buildJob != nullptr && !JobEnded(oldest->buildJob)))
                continue;
            DropOldest();
        }
        SDecal* clone = AllocRecord();
        if (clone == nullptr)
            break;
        clone->owner = to;
        clone->vertices = decal->vertices;
        clone->vertexCount = decal->vertexCount;
        clone->chunkStarts = decal->chunkStarts;
        clone->state = decal->state;
        clone->radius = decal->radius;
        // The clone keeps the source's id, so Command finds it on either mesh by the same number.
        clone->id = decal->id;
        // Destroy gives back a share and the texture references for every record, so the clone
        // takes its own.
        m_pool.AddShare(clone->vertices);
        clone->state.AddTextureReferences(m_textures);
        auto entry = m_meshes.Insert(to);
        if (!entry.existed)
            entry->value = SDecals();
        entry->value.meshGone = false;
        LinkIntoMesh(entry->value, clone);
        // Clones count as the newest decals, whatever the age of their source.
        AppendToAge(clone);
    }
}

void CDecalManager::OnMeshDeleted(CEntity* mesh)
{
    SDecals* list = FindList(mesh);
    if (list == nullptr)
        return;
    for (SDecal* decal = list->first; decal != nullptr;)
    {
        SDecal* next = decal->next;
        if (decal->buildJob == nullptr)
        {
            UnlinkFromMesh(*list, decal);
            Destroy(decal);
        }
        else
        {
            // Never drawn now, so its textures go with the mesh: the record
            // may outlive the texture manager (a level torn down at exit
            // while the job still runs is collected only by Clear).
            decal->state.ReleaseTextures(m_textures);
        }
        decal = next;
    }
    // The entry stays while jobs are outstanding, because Update finds them through it and frees
    // each decal when its job ends.
    list->meshGone = true;
    if (list->count == 0)
        m_meshes.Remove(mesh);
}

void CDecalManager::RenderDecals(SFrameRenderData& frame, CEntity* mesh, uint32_t passThrough,
                                 IDecalRenderer& renderer)
{
    SDecals* list = FindList(mesh);
    if (list == nullptr)
        return;
    for (SDecal* decal = list->first; decal != nullptr; decal = decal->next)
    {
        if (decal->buildJob != nullptr)
            continue;
        // The drawing flag goes up before the writing flag is read. In the other order a job could
        // begin its swap between the test and the draw.
        decal->drawing.exchange(1);
        if (decal->writing.load() == 0 && decal->vertices != nullptr)
            renderer.DrawSkinnedDecals(frame, *mesh, *decal, passThrough);
        // Cleared even when nothing was drawn, since a build job waits on it.
        decal->drawing.exchange(0);
    }
}

int32_t CDecalManager::Command(CEntity* mesh, int64_t id, const String& name, float value)
{
    if (id == -1)
        return -1;
    SDecals* list = FindList(mesh);
    if (list == nullptr)
        return -1;
    // Ids are compared widened to 64 bits, so an unsigned id never matches a negative argument.
    for (SDecal* decal = list->first; decal != nullptr; decal = decal->next)
        if (int64_t(decal->id) == id)
            return decal->state.Command(name, value);
    return -1;
}

void CDecalManager::Update(float gameDelta)
{
    const int32_t n = int32_t(m_ageCount);
    int32_t i = 0;
    for (SDecal* decal = m_ageFirst; decal != nullptr; decal = decal->ageNext, ++i)
    {
        // With 100 decals the oldest is capped at 0, the sixth at 0.5 and the eleventh at 1; with
        // 90 or fewer no cap is below 1. The minimum means this line only lowers visibility, so a
        // faded decal does not recover here when others go.
        decal->state.visibility = std::min(decal->state.visibility, float(i - n + int32_t(kMaxDecals)) * 0.1f);
        decal->state.Update(gameDelta);
    }

    // Emptied meshes are noted and removed after the walk, so the map does not change under its
    // iterator.
    TDynArray<CEntity*> emptied;
    for (auto it = m_meshes.begin(); !it.AtEnd(); ++it)
    {
        SDecals& list = it->value;
        for (SDecal* decal = list.first; decal != nullptr;)
        {
            SDecal* next = decal->next;
            if (decal->buildJob != nullptr && JobEnded(decal->buildJob))
            {
                const bool failed = decal->buildJob->GetStatus() == EJS_FAILED;
                delete decal->buildJob;
                decal->buildJob = nullptr;
                // A decal that passes this test becomes drawable simply because its buildJob is
                // now null.
                if (failed || list.meshGone)
                {
                    UnlinkFromMesh(list, decal);
                    Destroy(decal);
                }
            }
            decal = next;
        }
        if (list.count == 0)
            emptied.PushBack(it->key);
    }
    for (CEntity* mesh : emptied)
        m_meshes.Remove(mesh);
}

void CDecalManager::Clear()
{
    for (auto it = m_meshes.begin(); !it.AtEnd(); ++it)
    {
        SDecals& list = it->value;
        for (SDecal* decal = list.first; decal != nullptr;)
        {
            SDecal* next = decal->next;
            // No status is checked here, so the workers must have stopped before this runs.
            delete decal->buildJob;
            decal->buildJob = nullptr;
            UnlinkFromMesh(list, decal);
            Destroy(decal);
            decal = next;
        }
    }
    // Entries go only after the walk. m_nextId carries on, so later decals do not start again at
    // the earlier ids.
    m_meshes.Clear();
}
