/*
 * Holds the sector graph of one area and works out which sectors are visible from the camera.
 * Init, Clear or Load has to create the graph before the calls that use it. Whenever the graph is
 * replaced or rebuilt, m_current and m_visible are reset too, because one points into it and the
 * other is indexed by its sectors. UpdateCameraSector turns both into state bits on each sector.
 */
#include "scene/sectors/SectorManager.h"

#include "console/definitions/VisibilityVars.h"
#include "core/MessageSink.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileVirtual.h"
#include "filesystem/FileWriterContainer.h"

CSectorManager::CSectorManager(CFileSystem& files) : m_files(files) {}

CSectorManager::~CSectorManager() = default;

void CSectorManager::NewGraph()
{
    m_graph = std::make_unique<CSectorGraph>();
    m_graph->SetRebuildListener(this);
    m_current = m_graph->GetNullSector();
    m_visible.Clear();
    m_visible.Resize(1);
}

void CSectorManager::Init()
{
    NewGraph();
}

void CSectorManager::Shutdown()
{
    m_current = nullptr;
    m_graph.reset();
}

void CSectorManager::Clear()
{
    m_areaName = String();
    NewGraph();
}

bool CSectorManager::Load(const String& areaName)
{
    Clear();
    m_areaName = areaName;
    const String path = areaName + ".sec";
    FileReaderPtr reader = m_files.OpenRead(path, false);
    // A file that does not open leaves m_areaName set and the graph empty, so Save can still write
    // it later. A refused file clears the name as well, and Save then returns false instead of
    // overwriting it.
    if (!reader->IsOpen())
        return false;
    const char* reason = "";
    if (!m_graph->ReadFile(*reader, &reason))
    {
        ReportRefusedFile("Sector file", path.GetText(), "%s; the area has no sectors", reason);
        Clear();
        return false;
    }
    m_current = m_graph->GetNullSector();
    m_visible.Resize(m_graph->GetSectorCount());
    return true;
}

bool CSectorManager::Save()
{
    if (m_areaName.IsEmpty())
        return false;
    // The graph is written to memory first, so a failed WriteFile leaves the file on disk
    // untouched.
    auto bytes = std::make_shared<VirtualFileBytes>();
    CFileWriterContainer writer(new CFileVirtual(bytes));
    if (!m_graph->WriteFile(writer))
        return false;
    return m_files.SaveBufferAtomically(m_areaName + ".sec", bytes->data(), uint32_t(bytes->size()));
}

void CSectorManager::CollectSectorDescs(TDynArray<SSectorDesc>& list) const
{
    m_graph->CollectSectorDescs(list);
}

void CSectorManager::Rebuild(const TDynArray<SSectorDesc>& list)
{
    m_graph->Rebuild(list);
    OnSectorsRebuilt();
}

void CSectorManager::OnSectorsRebuilt()
{
    m_visible.Clear();
    m_visible.Resize(m_graph->GetSectorCount());
    if (m_reassign)
        m_reassign();
    // The old sector may be gone after a rebuild. While v_lock is non-zero no new one is looked
    // up, and UpdateCameraSector marks every sector visible.
    m_current = nullptr;
}

void CSectorManager::UpdateCameraSector(const Vec3& point)
{
    if (v_lock.GetInt() == 0)
        m_current = m_graph->FindSectorAt(point);
    if (m_current == nullptr)
        m_visible.SetAll();
    else
    {
        // With sector 3 current and neighbours 1 and 5, bits 1, 3 and 5 are set. A sector that is
        // not a CSectorRegular shows just itself.
        m_visible.ClearAll();
        m_visible.Set(m_current->m_index);
        if (const auto* regular = dynamic_cast<const CSectorRegular*>(m_current))
            for (const CSector* neighbour : regular->m_neighbours)
                m_visible.Set(neighbour->m_index);
    }
    for (uint32_t i = 0; i < m_visible.GetBitCount() && i < m_graph->GetSectorCount(); ++i)
    {
        CSector* sector = m_graph->GetSector(i);
        sector->m_state = uint8_t((m_visible.Test(i) ? CSector::STATE_VISIBLE : 0) |
                                  (sector == m_current ? CSector::STATE_CURRENT : 0));
    }
}
