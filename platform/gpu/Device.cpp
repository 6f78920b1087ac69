/*
 * Hands out 16-bit handles for GPU objects and forwards checked calls to the back-end. Each object
 * kind has a table of slots, and a handle packs a slot index with the slot's generation, so a
 * handle kept past its object's release can be told apart from the slot's next user. Find decodes
 * a handle, Resolve adds refusal reporting, Register fills a slot, and DropReference leads to
 * Destroy when the count reaches zero. Public calls take m_lock through CCallLock, while the
 * private helpers expect it to be held. State builds up in order: factory, adapter, device, then
 * swap chain, whose back buffer is an ordinary counted texture.
 */
#include "platform/gpu/Device.h"

#include <cstdio>

namespace gpu
{

namespace
{
// The low bits of a handle hold the slot index. With 12 index bits, for example, 0x3005 is masked
// with 0x0FFF and gives slot 5.
uint32_t IndexOf(ObjectKind kind, uint16_t value)
{
    return value & ((1u << GetKindIndexBits(kind)) - 1);
}

// The bits above the index hold the generation: with 12 index bits, 0x3005 gives generation 3.
uint16_t GenerationOf(ObjectKind kind, uint16_t value)
{
    return uint16_t(value >> GetKindIndexBits(kind));
}

// Inverse of IndexOf and GenerationOf. Index must fit the kind's index bits, which Register
// ensures by limiting the table size. Since index 0 is never passed in, the result is nonzero even
// for generation 0, which keeps 0 free to mean none.
uint16_t MakeValue(ObjectKind kind, uint32_t index, uint16_t generation)
{
    return uint16_t(index | (uint32_t(generation) << GetKindIndexBits(kind)));
}

// Wraps within the bits the index leaves over. With 12 index bits there are 4 for the generation,
// so 15 is followed by 0, and a handle from 16 reuses ago would match its slot again.
uint16_t NextGeneration(ObjectKind kind, uint16_t generation)
{
    const uint32_t bits = 16 - GetKindIndexBits(kind);
    return uint16_t((generation + 1) & ((1u << bits) - 1));
}

bool IsView(ObjectKind kind)
{
    return kind == ObjectKind::ShaderResourceView || kind == ObjectKind::RenderTargetView ||
           kind == ObjectKind::DepthStencilView;
}
} // namespace

CDevice::CDevice(IBackend& backend) : m_backend(backend)
{
    m_messageHook = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    for (STable& table : m_tables)
        table.records.emplace_back();   // slot 0 is never handed out
}

CDevice::~CDevice()
{
    // ReleaseDevice locks for itself and m_lock is not recursive, so it has to run before the lock
    // below is taken. It leaves adapters alone, which is why they are destroyed separately here.
    ReleaseDevice();
    CCallLock lock(*this);
    STable& adapters = m_tables[size_t(ObjectKind::Adapter)];
    for (uint32_t i = 1; i < adapters.records.size(); ++i)
        if (adapters.records[i].references != 0)
            Destroy(ObjectKind::Adapter, i);
}

// A null m_device marks a batch opened while this thread already holds one for the same device.
// Locking again would deadlock, so the nested batch neither locks nor unlocks.
CDevice::CCallBatch::CCallBatch(CDevice& device) : m_device(t_batched == &device ? nullptr : &device)
{
    if (m_device == nullptr)
        return;
    m_device->m_lock.lock();
    // From here CCallLock on this thread skips the mutex. There is just one such pointer per
    // thread, so a batch on a second device would overwrite it and hide that the first device's
    // lock is held.
    t_batched = m_device;
}

CDevice::CCallBatch::~CCallBatch()
{
    if (m_device == nullptr)
        return;
    t_batched = nullptr;
    m_device->m_lock.unlock();
}

void CDevice::SetMessageHook(MessageHook hook)
{
    CCallLock lock(*this);
    m_messageHook = std::move(hook);
}

uint32_t CDevice::GetRefusalCount() const
{
    CCallLock lock(*this);
    return m_refusals;
}

uint32_t CDevice::GetLiveCount(ObjectKind kind) const
{
    CCallLock lock(*this);
    const STable& table = m_tables[size_t(kind)];
    uint32_t count = 0;
    for (const SRecord& record : table.records)
        count += record.references != 0 ? 1 : 0;
    return count;
}

uint32_t CDevice::GetLiveObjectCount() const
{
    // No lock is held across the loop, since GetLiveCount takes it for each kind. Unless the
    // caller holds a batch, other threads may create or release objects between kinds, so the sum
    // need not match a single moment.
    uint32_t count = 0;
    for (uint32_t kind = 0; kind < uint32_t(ObjectKind::Count); ++kind)
        if (ObjectKind(kind) != ObjectKind::Adapter)
            count += GetLiveCount(ObjectKind(kind));
    return count;
}

// Counts first, then reports only if the text is new: three identical refusals add 3 to m_refusals
// but call the hook once. The text is remembered even when no hook is set, so a hook installed
// later does not receive it. The hook runs with m_lock held and must not call an entry point that
// locks.
void CDevice::Refuse(const char* operation, const char* reason)
{
    ++m_refusals;
    std::string text = std::string("gpu: ") + operation + " refused: " + reason;
    if (m_reported.insert(text).second && m_messageHook)
        m_messageHook(text);
}

// Gives null for slot 0, an index past the table, a free slot or a generation mismatch, and
// reports nothing. If slot 5 was released at generation 3 and reused, its record now says 4, so
// the older handle fails here.
const CDevice::SRecord* CDevice::Find(ObjectKind kind, uint16_t value) const
{
    const STable& table = m_tables[size_t(kind)];
    const uint32_t index = IndexOf(kind, value);
    if (index == 0 || index >= table.records.size())
        return nullptr;
    const SRecord& record = table.records[index];
    if (record.references == 0 || record.generation != GenerationOf(kind, value))
        return nullptr;
    return &record;
}

CDevice::SRecord* CDevice::Find(ObjectKind kind, uint16_t value)
{
    // The cast is sound because this overload runs only on a non-const device, so the record
    // itself is not const.
    return const_cast<SRecord*>(static_cast<const CDevice*>(this)->Find(kind, value));
}

// ok is only ever cleared, never set, so the caller must start it at true. Afterwards a null
// result with ok still true means a none handle, and with ok false a refusal that has already been
// reported.
CDevice::SRecord* CDevice::Resolve(ObjectKind kind, uint16_t value, const char* operation, bool& ok)
{
    if (value == 0)
        return nullptr;
    SRecord* record = Find(kind, value);
    if (record == nullptr)
    {
        ok = false;
        std::string reason = std::string("stale or foreign ") + GetKindName(kind) + " handle";
        Refuse(operation, reason.c_str());
    }
    return record;
}

// Takes ownership of object in every case; when no slot is left it goes back to the back-end and
// the result is 0 with out untouched. The caller gets the first reference and fills in the
// description through out. That pointer stays valid as the table grows, because a deque does not
// move its elements when one is appended.
uint16_t CDevice::Register(ObjectKind kind, std::unique_ptr<SObject> object, const char* operation, SRecord** out)
{
    STable& table = m_tables[size_t(kind)];
    uint32_t index = 0;
    if (!table.freeSlots.empty())
    {
        // Oldest free slot first, so a stale handle meets its slot's next
        // generation as late as possible.
        index = table.freeSlots.front();
        table.freeSlots.pop_front();
    }
    else if (table.records.size() < (size_t(1) << GetKindIndexBits(kind)))
    {
        index = uint32_t(table.records.size());
        table.records.emplace_back();
    }
    else
    {
        std::string reason = std::string("no free ") + GetKindName(kind) + " handle";
        Refuse(operation, reason.c_str());
        m_backend.Destroy(std::move(object));
        return 0;
    }
    // The generation is left as Destroy set it; resetting it here would make old handles to this
    // slot valid again.
    SRecord& record = table.records[index];
    record.references = 1;
    record.object = std::move(object);
    const uint16_t value = MakeValue(kind, index, record.generation);
    // Adapters are registered without a back-end object, so there may be nothing to label.
    if (record.object)
    {
        record.object->kind = kind;
        record.object->handle = value;
    }
    if (out != nullptr)
        *out = &record;
    return value;
}

// Frees the slot whatever its reference count, so callers must have decided that the object goes.
// Index must name a slot in use: freeing one twice would queue it twice and give two objects the
// same slot.
void CDevice::Destroy(ObjectKind kind, uint32_t index)
{
    STable& table = m_tables[size_t(kind)];
    SRecord& record = table.records[index];
    // Read before the record is reset below, which clears parent.
    const uint16_t parent = record.parent;
    if (record.object)
        m_backend.Destroy(std::move(record.object));
    // Carried across the reset, since a fresh SRecord starts at generation 0 and would let earlier
    // handles match again.
    const uint16_t generation = NextGeneration(kind, record.generation);
    record = SRecord();
    record.generation = generation;
    table.freeSlots.push_back(index);
    // Gives back the reference the view held on its texture, which may destroy the texture too.
    // The recursion ends there, as a texture is not a view.
    if (IsView(kind) && parent != 0)
        DropReference(ObjectKind::Texture, parent);
}

// Returns the references left. A handle that no longer resolves gives 0 without a refusal, so
// calls from the outside go through ReleaseValue, which reports it first.
uint32_t CDevice::DropReference(ObjectKind kind, uint16_t value)
{
    SRecord* record = Find(kind, value);
    if (record == nullptr)
        return 0;
    if (--record->references != 0)
        return record->references;
    Destroy(kind, IndexOf(kind, value));
    return 0;
}

bool CDevice::AddRefValue(ObjectKind kind, uint16_t value)
{
    if (value == 0)
        return false;
    CCallLock lock(*this);
    bool ok = true;
    SRecord* record = Resolve(kind, value, "AddRef", ok);
    if (record == nullptr)
        return false;
    ++record->references;
    return true;
}

uint32_t CDevice::ReleaseValue(ObjectKind kind, uint16_t value)
{
    if (value == 0)
        return 0;
    CCallLock lock(*this);
    bool ok = true;
    if (Resolve(kind, value, "Release", ok) == nullptr)
        return 0;
    return DropReference(kind, value);
}

bool CDevice::IsLiveValue(ObjectKind kind, uint16_t value) const
{
    CCallLock lock(*this);
    return Find(kind, value) != nullptr;
}

// The record keeps ownership and the lock is gone on return, so the pointer is good only while the
// caller knows the object stays referenced.
SObject* CDevice::GetObjectValue(ObjectKind kind, uint16_t value) const
{
    CCallLock lock(*this);
    const SRecord* record = Find(kind, value);
    return record != nullptr ? record->object.get() : nullptr;
}

bool CDevice::GetDesc(BufferHandle buffer, BufferDesc& desc) const
{
    CCallLock lock(*this);
    const SRecord* record = Find(ObjectKind::Buffer, buffer.value);
    if (record == nullptr)
        return false;
    desc = record->buffer;
    return true;
}

bool CDevice::GetDesc(TextureHandle texture, TextureDesc& desc) const
{
    CCallLock lock(*this);
    const SRecord* record = Find(ObjectKind::Texture, texture.value);
    if (record == nullptr)
        return false;
    desc = record->texture;
    return true;
}

TextureHandle CDevice::GetViewTexture(ShaderResourceViewHandle view) const
{
    CCallLock lock(*this);
    const SRecord* record = Find(ObjectKind::ShaderResourceView, view.value);
    return TextureHandle{record != nullptr ? record->parent : uint16_t(0)};
}

TextureHandle CDevice::GetViewTexture(RenderTargetViewHandle view) const
{
    CCallLock lock(*this);
    const SRecord* record = Find(ObjectKind::RenderTargetView, view.value);
    return TextureHandle{record != nullptr ? record->parent : uint16_t(0)};
}

TextureHandle CDevice::GetViewTexture(DepthStencilViewHandle view) const
{
    CCallLock lock(*this);
    const SRecord* record = Find(ObjectKind::DepthStencilView, view.value);
    return TextureHandle{record != nullptr ? record->parent : uint16_t(0)};
}

bool CDevice::NeedDevice(const char* operation)
{
    if (m_device)
        return true;
    Refuse(operation, "no device");
    return false;
}

// --- Factory and enumeration ------------------------------------------------

Result CDevice::CreateFactory()
{
    CCallLock lock(*this);
    if (m_factory)
        m_backend.ReleaseFactory();
    // An earlier factory has already been released, so a failure here leaves none at all.
    m_factory = m_backend.CreateFactory() == Result::Ok;
    return m_factory ? Result::Ok : Result::Failed;
}

void CDevice::ReleaseFactory()
{
    CCallLock lock(*this);
    if (m_factory)
        m_backend.ReleaseFactory();
    m_factory = false;
}

Result CDevice::EnumAdapters(uint32_t index, AdapterHandle& adapter)
{
    // Cleared before any check, so each failure path returns a none handle.
    adapter = AdapterHandle();
    CCallLock lock(*this);
    if (!m_factory)
    {
        Refuse("EnumAdapters", "no factory");
        return Result::Failed;
    }
    AdapterDesc desc;
    const Result result = m_backend.GetAdapter(index, desc);
    if (result != Result::Ok)
        return result;
    SRecord* record = nullptr;
    // Each call takes a new slot, even for an index enumerated before. Two calls for adapter 0
    // give two handles with separate counts, and each needs its own release.
    adapter.value = Register(ObjectKind::Adapter, nullptr, "EnumAdapters", &record);
    if (record == nullptr)
        return Result::Failed;
    record->adapter = index;
    return Result::Ok;
}

bool CDevice::GetAdapterDesc(AdapterHandle adapter, AdapterDesc& desc)
{
    CCallLock lock(*this);
    bool ok = true;
    SRecord* record = Resolve(ObjectKind::Adapter, adapter.value, "GetAdapterDesc", ok);
    return record != nullptr && m_backend.GetAdapter(record->adapter, desc) == Result::Ok;
}

Result CDevice::EnumOutputs(AdapterHandle adapter, uint32_t index, OutputDesc& desc)
{
    CCallLock lock(*this);
    bool ok = true;
    SRecord* record = Resolve(ObjectKind::Adapter, adapter.value, "EnumOutputs", ok);
    if (record == nullptr)
        return Result::Failed;
    return m_backend.GetOutput(record->adapter, index, desc);
}

bool CDevice::GetDisplayModeList(AdapterHandle adapter, uint32_t output, Format format, std::vector<ModeDesc>& modes)
{
    modes.clear();
    CCallLock lock(*this);
    bool ok = true;
    SRecord* record = Resolve(ObjectKind::Adapter, adapter.value, "GetDisplayModeList", ok);
    if (record == nullptr)
        return false;
    // The description is not used; the query only establishes that the output exists before its
    // modes are listed.
    OutputDesc desc;
    if (m_backend.GetOutput(record->adapter, output, desc) != Result::Ok)
    {
        Refuse("GetDisplayModeList", "no such output");
        return false;
    }
    m_backend.GetDisplayModes(record->adapter, output, format, modes);
    return true;
}

bool CDevice::CanCreateDevice(AdapterHandle adapter, std::span<const FeatureLevel> levels)
{
    CCallLock lock(*this);
    bool ok = true;
    SRecord* record = Resolve(ObjectKind::Adapter, adapter.value, "CanCreateDevice", ok);
    return record != nullptr && !levels.empty() && m_backend.CanCreateDevice(record->adapter, levels);
}

// --- Device ---------------------------------------------------------------

Result CDevice::CreateDevice(AdapterHandle adapter, std::span<const FeatureLevel> levels, FeatureLevel* obtained)
{
    CCallLock lock(*this);
    bool ok = true;
    SRecord* record = Resolve(ObjectKind::Adapter, adapter.value, "CreateDevice", ok);
    if (record == nullptr || levels.empty() || m_device)
    {
        // A stale adapter was already refused by Resolve, so ok keeps the same call from being
        // counted twice. A none handle leaves ok true and is reported here.
        if (ok)
            Refuse("CreateDevice", m_device ? "a device exists" : "no adapter or no level");
        return Result::Failed;
    }
    FeatureLevel level = FeatureLevel::None;
    if (m_backend.CreateDevice(record->adapter, levels, level) != Result::Ok)
        return Result::Failed;
    m_device = true;
    m_level = level;
    if (obtained != nullptr)
        *obtained = level;
    return Result::Ok;
}

void CDevice::ReleaseDevice()
{
    // Called before locking because it takes the lock itself. It also drops the chain's reference
    // to the back buffer ahead of the sweep below.
    ReleaseSwapChain();
    CCallLock lock(*this);
    if (!m_device)
        return;
    // Views first, so their textures go when nothing refers to them.
    for (uint32_t kind = 0; kind < uint32_t(ObjectKind::Count); ++kind)
    {
        const ObjectKind k = ObjectKind(kind);
        if (k == ObjectKind::Adapter || k == ObjectKind::Texture)
            continue;
        STable& table = m_tables[kind];
        for (uint32_t i = 1; i < table.records.size(); ++i)
            if (table.records[i].references != 0)
                Destroy(k, i);
    }
    // Textures still alive now are held by references callers never released. They are destroyed
    // whatever their count, and releasing such a handle later is refused as stale.
    STable& textures = m_tables[size_t(ObjectKind::Texture)];
    for (uint32_t i = 1; i < textures.records.size(); ++i)
        if (textures.records[i].references != 0)
            Destroy(ObjectKind::Texture, i);
    m_backend.ReleaseDevice();
    m_device = false;
    m_level = FeatureLevel::None;
}

bool CDevice::SetMaximumFrameLatency(uint32_t frames)
{
    CCallLock lock(*this);
    if (!NeedDevice("SetMaximumFrameLatency"))
        return false;
    // 0 to 16 pass, and 0 is handed to the back-end as it is.
    if (frames > 16)
    {
        Refuse("SetMaximumFrameLatency", "more than 16 frames");
        return false;
    }
    m_backend.SetMaximumFrameLatency(frames);
    return true;
}

// --- Swap chain ---------------------------------------------------------------

Result CDevice::CreateSwapChain(const SwapChainDesc& desc)
{
    CCallLock lock(*this);
    if (!NeedDevice("CreateSwapChain"))
        return Result::Failed;
    if (m_swapChain)
    {
        Refuse("CreateSwapChain", "a swap chain exists");
        return Result::Failed;
    }
    if (desc.mode.width == 0 || desc.mode.height == 0 || desc.bufferCount == 0 || desc.bufferCount > 16 ||
        desc.mode.format != Format::R8G8B8A8_UNORM || desc.window == nullptr)
    {
        Refuse("CreateSwapChain", "description cannot be honoured");
        return Result::Failed;
    }
    const Result result = m_backend.CreateSwapChain(desc);
    if (result != Result::Ok)
        return result;
    TextureDesc buffer;
    buffer.width = desc.mode.width;
    buffer.height = desc.mode.height;
    buffer.format = desc.mode.format;
    buffer.bindFlags = desc.bufferBindFlags;
    SRecord* record = nullptr;
    // The back buffer is registered like any other texture, so views, descriptions and reference
    // counts work on it unchanged. The reference created here belongs to the chain.
    m_backBuffer.value = Register(ObjectKind::Texture, m_backend.CreateBackBuffer(buffer), "CreateSwapChain", &record);
    if (record == nullptr)
    {
        // The back-end chain already exists at this point and must be undone, because m_swapChain
        // is still false and ReleaseSwapChain would do nothing.
        m_backend.ReleaseSwapChain();
        return Result::Failed;
    }
    record->texture = buffer;
    m_swapChain = true;
    m_swapDesc = desc;
    m_fullScreen = !desc.windowed;
    return Result::Ok;
}

void CDevice::ReleaseSwapChain()
{
    CCallLock lock(*this);
    if (!m_swapChain)
        return;
    // The chain's own reference; whoever else holds the buffer keeps it.
    DropReference(ObjectKind::Texture, m_backBuffer.value);
    m_backBuffer = TextureHandle();
    m_backend.ReleaseSwapChain();
    m_swapChain = false;
    m_fullScreen = false;
    m_swapDesc = SwapChainDesc();
}

Result CDevice::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format)
{
    CCallLock lock(*this);
    if (!m_swapChain)
    {
        Refuse("ResizeBuffers", "no swap chain");
        return Result::Failed;
    }
    SRecord* current = Find(ObjectKind::Texture, m_backBuffer.value);
    // One reference is the chain's own. A GetBuffer call or a view raises it to 2, and the resize
    // is refused until that is given back.
    if (current != nullptr && current->references > 1)
    {
        Refuse("ResizeBuffers", "the back buffer is still referenced");
        return Result::Failed;
    }
    if (width == 0 || height == 0 || bufferCount == 0 || bufferCount > 16 || format != Format::R8G8B8A8_UNORM)
    {
        Refuse("ResizeBuffers", "description cannot be honoured");
        return Result::Failed;
    }
    const Result result = m_backend.ResizeBuffers(bufferCount, width, height, format);
    if (result != Result::Ok)
        return result;
    // Only the chain's reference is left, so this destroys the old texture and makes its handle
    // stale. Doing it before Register also frees a slot, so a full table still has room for the
    // new buffer.
    DropReference(ObjectKind::Texture, m_backBuffer.value);
    TextureDesc buffer;
    buffer.width = width;
    buffer.height = height;
    buffer.format = format;
    buffer.bindFlags = m_swapDesc.bufferBindFlags;
    SRecord* record = nullptr;
    m_backBuffer.value = Register(ObjectKind::Texture, m_backend.CreateBackBuffer(buffer), "ResizeBuffers", &record);
    if (record != nullptr)
        record->texture = buffer;
    // The format is not stored, since the check above accepts only the one CreateSwapChain already
    // required.
    m_swapDesc.bufferCount = bufferCount;
    m_swapDesc.mode.width = width;
    m_swapDesc.mode.height = height;
    return record != nullptr ? Result::Ok : Result::Failed;
}

TextureHandle CDevice::GetBuffer(uint32_t index)
{
    CCallLock lock(*this);
    if (!m_swapChain || index != 0)
    {
        Refuse("GetBuffer", m_swapChain ? "only buffer 0 can be reached" : "no swap chain");
        return TextureHandle();
    }
    SRecord* record = Find(ObjectKind::Texture, m_backBuffer.value);
    if (record == nullptr)
        return TextureHandle();
    // The caller owns this reference and must release it; until then ResizeBuffers refuses.
    ++record->references;
    return m_backBuffer;
}

Result CDevice::SetFullscreenState(bool fullScreen)
{
    CCallLock lock(*this);
    if (!m_swapChain)
    {
        Refuse("SetFullscreenState", "no swap chain");
        return Result::Failed;
    }
    const Result result = m_backend.SetFullscreenState(fullScreen);
    // Changed only on success, so GetFullscreenState keeps reporting the last state the back-end
    // accepted.
    if (result == Result::Ok)
        m_fullScreen = fullScreen;
    return result;
}

void CDevice::MakeWindowAssociation(WindowId window, uint32_t flags)
{
    CCallLock lock(*this);
    if (!m_swapChain)
    {
        Refuse("MakeWindowAssociation", "no swap chain");
        return;
    }
    m_backend.MakeWindowAssociation(window, flags);
}

Result CDevice::Present(uint32_t syncInterval)
{
    CCallLock lock(*this);
    // A missing chain and a back buffer that no longer resolves both end as null and share one
    // refusal. Find is used rather than Resolve, so the refusal is counted once.
    SRecord* record = m_swapChain ? Find(ObjectKind::Texture, m_backBuffer.value) : nullptr;
    if (record == nullptr)
    {
        Refuse("Present", "no swap chain");
        return Result::Failed;
    }
    if (syncInterval > 4)
    {
        Refuse("Present", "sync interval above 4");
        return Result::Failed;
    }
    return m_backend.Present(TextureRef(*record), syncInterval);
}

} // namespace gpu
