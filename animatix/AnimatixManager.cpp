// The manager's caches: atlases, ".aix" prototypes and the texture lists.
#include "animatix/AnimatixManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextFiles.h"
#include "resources/TextureRes.h"

// Static, so the numbers run on across managers instead of starting again with each one.
std::atomic<int32_t> CAnimatixManager::s_nextPlayId{0};
std::atomic<int32_t> CAnimatixManager::s_fadeOutCounter{0};

namespace
{
// A plain pointer that owns nothing: whoever made the manager keeps it alive while it is current.
std::atomic<CAnimatixManager*> s_current{nullptr};

bool EndsWithAix(const String& path)
{
    const int32_t length = path.Length();
    // The length test keeps the pointer from starting before the text. The comparison minds case,
    // so "a.AIX" does not count as having the extension and PreLoad would ask for "a.AIX.aix".
    return length >= 4 && std::strcmp(path.GetText() + length - 4, ".aix") == 0;
}
} // namespace

CAnimatixManager::CAnimatixManager(const SAnimatixServices& services)
    : m_services(services)
    , m_dynamicTexture(services.dynamicTexture)
{
    // A marker of our own: only its identity matters to the slots.
    if (m_dynamicTexture == nullptr)
    {
        m_ownDynamicTexture = std::make_unique<CTextureRes>(CPath(String("animatix_dynamic_content")));
        m_dynamicTexture = m_ownDynamicTexture.get();
    }
}

CAnimatixManager::~CAnimatixManager()
{
    Shutdown();
    for (auto& [id, fade] : m_fadeOuts)
        fade.m_object->Clear();
    m_fadeOuts.clear();
    CAnimatixManager* self = this;
    // Clears the current pointer only if it still names this manager, so destroying an old one
    // leaves its successor in place.
    s_current.compare_exchange_strong(self, nullptr);
}

CAnimatixManager* CAnimatixManager::GetCurrent()
{
    return s_current.load();
}

CAnimatixManager* CAnimatixManager::SetCurrent(CAnimatixManager* manager)
{
    // Hands back the manager that was current before, so a caller can put it back later.
    return s_current.exchange(manager);
}

String CAnimatixManager::AnimatixPath(const String& name) const
{
    // Without a file service the data folder is empty and "menu" becomes "\animatix\menu".
    const String data = m_services.files != nullptr ? m_services.files->GetDataFolder() : String();
    return data + "\\animatix\\" + name;
}

Ptr<CAnimatixAtlas> CAnimatixManager::GetAtlas(const String& name)
{
    CMutexLock lock(m_lock);
    // The lookup makes an empty slot for a new name. The lock is held through Load, so two threads
    // asking for one atlas load it once, and the atlas stays cached whatever Load achieved.
    Ptr<CAnimatixAtlas>& atlas = m_atlases[name];
    if (!atlas)
    {
        atlas = new CAnimatixAtlas();
        atlas->Load(name, m_services.files, m_services.textures);
    }
    return atlas;
}

CAnimatixObject::Handle CAnimatixManager::PreLoad(const String& requested)
{
    // The extension is settled before the lookup, so "menu" and "menu.aix" share one prototype.
    const String path = EndsWithAix(requested) ? requested : requested + ".aix";
    {
        CMutexLock lock(m_lock);
        auto found = m_loaded.find(path);
        if (found != m_loaded.end())
            return found->second;
    }
    // Parsed without the lock, so a slow file does not hold up the other users of the caches. A
    // failed parse is not stored, and the next request tries again.
    CAnimatixObject::Handle prototype = ParseFile(path);
    if (!prototype)
        return prototype;
    CMutexLock lock(m_lock);
    CAnimatixObject::Handle& slot = m_loaded[path];
    // Another thread may have parsed the file meanwhile and be copying its
    // prototype now: that one stays, and this parse (held by nobody else)
    // is let go.
    if (slot)
    {
        prototype->Clear();
        return slot;
    }
    slot = prototype;
    return prototype;
}

CAnimatixObject::Handle CAnimatixManager::ParseFile(const String& path)
{
    if (m_services.files == nullptr)
        return CAnimatixObject::Handle();
    CFileDataSimpleXMLNode::Handle root = LoadSimpleXML(*m_services.files, path);
    std::string why;
    if (!root)
    {
        // A missing file is an ordinary answer; only a present one that
        // does not parse is refused.
        if (m_services.files->FileExists(path) &&
            ReportRefusedFile("Animatix file", path.GetText(), "%s",
                              m_services.files->GetFileSize(path) == 0 ? "the file is empty"
                                                                       : "it is not well-formed XML"))
            ++m_refused;
        return CAnimatixObject::Handle();
    }
    CAnimatixObject::Handle object(new CAnimatixObject());
    const bool read = object->ReadXml(root, path, &why);
    // Comes before the result is tested, so the node tree is emptied on success and failure alike.
    root->Clear();
    if (!read)
    {
        object->Clear();
        // The refusal is counted only when ReportRefusedFile returns true.
        if (ReportRefusedFile("Animatix file", path.GetText(), "%s", why.c_str()))
            ++m_refused;
        return CAnimatixObject::Handle();
    }
    return object;
}

// Keeps a stack of the files being walked. With A naming B and B naming A, the second A is
// refused, whereas a file named twice in a row is walked both times. LeaveWalk may follow only a
// true answer, since a refusal pushes nothing.
bool CAnimatixManager::EnterWalk(const String& path)
{
    if (std::find(m_walking.begin(), m_walking.end(), path) != m_walking.end())
        return false;
    m_walking.push_back(path);
    return true;
}

void CAnimatixManager::LeaveWalk()
{
    m_walking.pop_back();
}

void CAnimatixManager::CollectTexturesOfFile(const String& path, std::vector<String>& set)
{
    // A file that names itself (directly or through others) as an external
    // animation is walked once.
    if (!EnterWalk(path))
        return;
    CAnimatixObject::Handle tree(new CAnimatixObject());
    if (tree->LoadFromFile(path))
        tree->CollectUsedTextures(set);
    // Also runs after a failed load, as the tree belongs to this call alone.
    tree->Clear();
    LeaveWalk();
}

void CAnimatixManager::PreloadSoundsOfFile(const String& path)
{
    if (!EnterWalk(path))
        return;
    // This is the cached prototype that others share, so it is not cleared here as the private
    // tree in CollectTexturesOfFile is.
    if (CAnimatixObject::Handle prototype = PreLoad(path))
        prototype->PreloadSounds();
    LeaveWalk();
}

int32_t CAnimatixManager::CountUsedTextures(const String& name)
{
    return CountUsedTexturesOfPath(AnimatixPath(name));
}

int32_t CAnimatixManager::CountUsedTexturesOfPath(const String& path)
{
    std::vector<String> set;
    CAnimatixObject::Handle tree(new CAnimatixObject());
    if (tree->LoadFromFile(path))
    {
        // Enters the root itself under its full name, "menu" as "menu.aix", so a file below that
        // names it again is not walked a second time.
        EnterWalk(EndsWithAix(path) ? path : path + ".aix");
        tree->CollectUsedTextures(set);
        tree->PreloadSounds();
        LeaveWalk();
    }
    tree->Clear();
    // In the walk's order: the loading screen holds them in that order.
    m_usedTextures = std::move(set);
    // The new list replaces the one from the previous call; valid indices for GetUsedTexture run
    // from 0 to this count minus 1.
    return int32_t(m_usedTextures.size());
}

String CAnimatixManager::GetUsedTexture(int32_t index) const
{
    // The negative test comes before the cast to an unsigned type; an index out of range gives an
    // empty string.
    if (index < 0 || size_t(index) >= m_usedTextures.size())
        return String();
    return m_usedTextures[size_t(index)];
}

uint32_t CAnimatixManager::GetAtlasCount()
{
    // GetAtlas may be adding to the map from another thread, so even reading its size takes the
    // lock.
    CMutexLock lock(m_lock);
    return uint32_t(m_atlases.size());
}

uint32_t CAnimatixManager::GetAtlasEntryCount()
{
    CMutexLock lock(m_lock);
    uint32_t count = 0;
    for (const auto& [name, atlas] : m_atlases)
        count += atlas->m_entries.Count();
    return count;
}

uint32_t CAnimatixManager::GetPrototypeCount()
{
    CMutexLock lock(m_lock);
    return uint32_t(m_loaded.size());
}

void CAnimatixManager::Shutdown()
{
    // The plays are shut down before m_lock is taken and before the prototypes are emptied.
    ShutdownPlays();
    CMutexLock lock(m_lock);
    // Clearing each prototype empties it even if a handle elsewhere still holds it; dropping the
    // map's handle alone would not.
    for (auto& [path, prototype] : m_loaded)
        prototype->Clear();
    m_loaded.clear();
    m_atlases.clear();
}
