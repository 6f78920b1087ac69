/*
 * Keeps one foliage graph and moves it between memory and the current area's file. Loading and
 * resetting replace the graph with a new one instead of clearing it. Saving goes through an
 * in-memory image, and regenerating a folder chains load, regenerate and save for one file after
 * another. Saving writes to the path that loading set, so a load has to come first.
 */
#include "scene/foliage/FoliageManager.h"

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileVirtual.h"
#include "filesystem/FileWriterContainer.h"
#include "scene/reflection/ObjectSerializerBinaryFile.h"

#include <cstring>

namespace
{
// The file image being written, open from its first byte (an empty
// in-memory file otherwise counts as not open).
class CFileImage final : public CFileVirtual
{
public:
    using CFileVirtual::CFileVirtual;
    bool IsOpen() override { return true; }
};
} // namespace

CFoliageManager::CFoliageManager(CFileSystem& files, const CRTTIRegistry* registry, IFoliageResources* resources)
    : m_files(files), m_registry(registry), m_resources(resources)
{
}

CFoliageManager::~CFoliageManager()
{
    // m_lock is declared after m_graph and so destroyed before it; releasing the graph here
    // happens while the lock still exists.
    Shutdown();
}

void CFoliageManager::NewGraph()
{
    // Callers hold m_lock. The assignment destroys the previous graph, so a pointer taken from
    // GetGraph earlier dangles.
    m_graph = std::make_unique<CFoliageGraph>();
    m_graph->SetRegistry(m_registry);
    m_graph->SetResources(m_resources);
}

void CFoliageManager::Init()
{
    CMutexLock lock(m_lock);
    NewGraph();
}

void CFoliageManager::Shutdown()
{
    CMutexLock lock(m_lock);
    m_graph.reset();
}

void CFoliageManager::Reset()
{
    CMutexLock lock(m_lock);
    m_areaPath = String();
    NewGraph();
}

bool CFoliageManager::Load(const String& path)
{
    CMutexLock lock(m_lock);
    NewGraph();
    // Set before the file is looked for, so a failed load still leaves the path naming this area.
    m_areaPath = path;
    const String file = path + kExtension;
    m_graph->SetFileName(file);
    if (!m_files.FileExists(file))
        return false;
    FileReaderPtr reader = m_files.OpenRead(file, true);
    if (!reader->IsOpen())
        return false;
    // The reader reports a file it refuses.
    CObjectSerializerBinaryFile serializer(reader, file);
    if (!serializer.IsValid())
        return false;
    (void)serializer.ReadString();
    m_graph->Read(serializer);
    m_graph->BuildBatches();
    return true;
}

bool CFoliageManager::Save()
{
    if (m_areaPath.IsEmpty() || m_graph == nullptr)
        return false;
    auto bytes = std::make_shared<VirtualFileBytes>();
    {
        // The inner scope destroys the serializer before bytes is measured, while the shared
        // pointer keeps the image alive past its writer.
        CObjectSerializerBinaryFile serializer(FileWriterPtr(new CFileWriterContainer(new CFileImage(bytes))));
        if (!serializer.IsValid())
            return false;
        m_graph->Write(serializer);
    }
    return m_files.SaveBufferAtomically(m_areaPath + kExtension, bytes->data(), uint32_t(bytes->size()));
}

bool CFoliageManager::Regenerate(const SFoliageGenerateOptions& options)
{
    CMutexLock lock(m_lock);
    return m_graph != nullptr && m_graph->Generate(options);
}

bool CFoliageManager::RegenerateAll(const String& levelsFolder, const SFoliageGenerateOptions& options)
{
    // Takes no lock itself, since Load and Regenerate each take it.
    TDynArray<String> files;
    m_files.FindFiles(levelsFolder, String("*") + kExtension, files, true);
    bool all = true;
    const size_t extension = std::strlen(kExtension);
    for (const String& file : files)
    {
        // Only the trailing extension goes: "x.folder\a.fol" keeps its folder.
        const char* text = file.GetText();
        const size_t length = std::strlen(text);
        if (length < extension || std::strcmp(text + length - extension, kExtension) != 0)
            continue;
        Load(String(text, int32_t(length - extension)));
        // A failed Regenerate skips Save, so that file stays as it was.
        if (!Regenerate(options) || !Save())
            all = false;
    }
    return all;
}
