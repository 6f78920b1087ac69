// Save requests, the pending data sets and the "Saving" thread.
//
// The hand-over: the request (main thread, inside the script that asked)
// starts the thread, which waits on the start signal; the next Tick gives
// the signal, after the request's frame (with its capture request) is
// complete, the script call that asked has returned and the camera-only
// frame has turned into the full stop. The full stop then keeps the main
// thread from running scripts until the thread has written (state 1): the
// scripts' save functions run on the "Saving" thread alone.
#include "save/SaveSystem.h"

#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "save/Users.h"

#include <cstring>

void CSaveSystem::CPendingData::Free()
{
    buffer.reset();
    capacity = 0;
    used = 0;
    saving.reset();
    ownedBySave = false;
}

bool CSaveSystem::OnSavingThread() const
{
    return m_threadRunning.load(std::memory_order_acquire) && m_thread != QNSys::NO_THREAD &&
           QNSys::GetCurrentThreadId() == m_threadId;
}

bool CSaveSystem::CanSaveGame()
{
    return m_services.game->GetLoadingState() == 0;
}

bool CSaveSystem::BeginData(int32_t kind)
{
    const bool onThread = OnSavingThread();
    // While a save runs only its own thread may open a set (or look at
    // one): the main thread's scripts must not slip data into the save
    // being gathered.
    if ((IsSaving() && !onThread) || m_current.buffer != nullptr)
        return false;
    m_current.kind = kind;
    m_current.buffer.reset(new uint8_t[kDataBufferSize]);
    m_current.capacity = kDataBufferSize;
    m_current.used = 0;
    m_current.meta.Clear();
    m_current.ownedBySave = onThread;
    return true;
}

bool CSaveSystem::AppendData(const void* bytes, size_t length)
{
    if (IsSaving() && !(OnSavingThread() && m_current.ownedBySave))
        return false;
    if (m_current.buffer == nullptr)
        return false;
    if (length == 0)
        return true;
    if (length > UINT32_MAX - kDataBufferSize - m_current.capacity)
        return false;
    if (m_current.capacity - m_current.used < length)
    {
        const uint32_t capacity = m_current.capacity + uint32_t(length) + kDataBufferSize;
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        std::memcpy(grown.get(), m_current.buffer.get(), m_current.used);
        m_current.buffer = std::move(grown);
        m_current.capacity = capacity;
    }
    std::memcpy(m_current.buffer.get() + m_current.used, bytes, length);
    m_current.used += uint32_t(length);
    return true;
}

void CSaveSystem::SetMetaValue(const String& key, const String& value)
{
    m_current.meta.Insert(key)->value = value;
}

String CSaveSystem::GetMetaValue(const String& key) const
{
    const auto* found = m_current.meta.Find(key);
    return found != nullptr ? found->value : String();
}

bool CSaveSystem::IsMetaFlagSet(const String& value)
{
    return std::strcmp(value.GetText(), "1") == 0 || std::strcmp(value.GetText(), "true") == 0;
}

ISaveStateStore* CSaveSystem::GetSaveWriter()
{
    if (m_current.saving == nullptr)
        m_current.saving = m_services.game->CreateStateStore();
    return m_current.saving.get();
}

void CSaveSystem::SwapPendingData()
{
    std::swap(m_current.kind, m_parked.kind);
    TMap<String, String> meta = m_current.meta;
    m_current.meta = m_parked.meta;
    m_parked.meta = meta;
    std::swap(m_current.buffer, m_parked.buffer);
    std::swap(m_current.capacity, m_parked.capacity);
    std::swap(m_current.used, m_parked.used);
    std::swap(m_current.saving, m_parked.saving);
    std::swap(m_current.loaded, m_parked.loaded);
    std::swap(m_current.ownedBySave, m_parked.ownedBySave);
}

bool CSaveSystem::CallSaveWorld()
{
    bool result = false;
    return m_services.scripts->CallWorld("SaveWorld", nullptr,
                                         {m_request.areaInitial, m_request.level.GetText(), m_request.finalSave,
                                          m_request.checkpoint.GetText()},
                                         &result) &&
           result;
}

void CSaveSystem::CallProfileSave()
{
    m_services.scripts->CallProfile("Save");
}

bool CSaveSystem::RequestSave(const SRequest& request)
{
    ISaveGame& game = *m_services.game;
    if (m_services.application->IsBenchmark() || game.GetLoadingState() != 0 || OnSavingThread())
        return false;
    IUsers& users = *m_services.users;
    if (request.immediate)
    {
        if (request.kind != 1)
            return false;
        // The running save uses the same pending sets: it ends first.
        FinishSaving();
        if (users.IsStatsServiceAvailable(-1))
            users.UploadProfileStatistics(-1);
        m_request = request;
        CallProfileSave();
        // Only the profile's own set is written: a game set some script left
        // open must not go out as this save.
        if (m_current.buffer != nullptr && m_current.kind != 1)
        {
            m_current.Free();
            return false;
        }
        return DataFinalize();
    }
    if ((request.kind == 1 || request.kind == 2) && users.IsStatsServiceAvailable(-1))
        users.UploadProfileStatistics(-1);

    CMutexLock state(m_stateLock);
    if (m_threadRunning.load())
        return false;
    m_cachedSaveCounts[0] = -1;
    m_cachedSaveCounts[1] = -1;
    m_request = request;

    m_iconStart = game.GetRealTime();
    if (m_iconId != -1)
        game.HideSavingIcon(m_iconId);
    m_iconId = request.areaInitial ? -1 : game.ShowSavingIcon();

    m_captureFlag = true;
    if (request.areaInitial && m_files.FileExists(GetShotPicturePath()))
        m_captureFlag = false;

    m_savingState.store(-1);
    m_threadKind = request.kind;
    if (!game.StartThread(&m_thread, &m_threadId, &CSaveSystem::SavingThreadEntry, this))
    {
        m_thread = QNSys::NO_THREAD;
        m_savingState.store(0);
        return false;
    }
    m_threadRunning.store(true, std::memory_order_release);
    m_captureRequested = (request.kind == 0 || request.kind == 2) && m_captureFlag;
    if (m_captureRequested)
    {
        game.PrepareCapture();
        game.RequestCapture(request.captureVector);
    }
    game.SetCameraPause();
    return true;
}

uint32_t CSaveSystem::SavingThreadEntry(void* argument)
{
    CSaveSystem* saves = static_cast<CSaveSystem*>(argument);
    saves->SavingThreadMain(saves->m_threadKind);
    return 0;
}

void CSaveSystem::WaitForCapture()
{
    // At most 20 waits of 100 ms: a capture that never comes costs 2 s.
    for (int32_t waited = 0; waited < 20 && !m_services.game->IsCaptureReady(); ++waited)
        m_services.game->Sleep(100);
}

void CSaveSystem::SavingThreadMain(int32_t kind)
{
    m_startSignal.Wait();
    CMutexLock saving(m_savingLock);
    switch (kind)
    {
    case 2:
        CallProfileSave();
        SwapPendingData();
        if (!CallSaveWorld())
        {
            // Neither set may outlive the failed save: a stale one would be
            // swapped in by the next request or take the next writes.
            m_current.Free();
            m_parked.Free();
            break;
        }
        if (m_captureFlag)
            WaitForCapture();
        SwapPendingData();
        PrepareSettingsTexts();
        SetSavingState(1);
        {
            const bool profileWritten = DataFinalize();
            SwapPendingData();
            // A game save goes only with its profile; either way no set
            // stays open for the next request.
            if (profileWritten)
                DataFinalize();
            else
                m_current.Free();
        }
        break;
    case 0:
        if (!CallSaveWorld())
        {
            m_current.Free();
            break;
        }
        WaitForCapture();
        SetSavingState(1);
        DataFinalize();
        break;
    case 1:
        CallProfileSave();
        PrepareSettingsTexts();
        SetSavingState(1);
        DataFinalize();
        break;
    default:
        break;
    }
    SetSavingState(2);
}

void CSaveSystem::SetSavingState(int32_t state)
{
    CMutexLock lock(m_stateLock);
    m_savingState.store(state);
}

void CSaveSystem::TickSaving()
{
    ISaveGame& game = *m_services.game;
    if (m_threadRunning.load())
    {
        CMutexLock lock(m_stateLock);
        const int32_t state = m_savingState.load();
        // A request made earlier in this frame (a due event's script runs
        // before the tick) still has the camera-only frame ahead, and the
        // rest of this frame calls scripts on the main thread: the thread
        // begins at the first tick after the main thread has stopped.
        if (state == -1 && !game.IsCameraFramePending())
        {
            m_savingState.store(0);
            m_startSignal.Release();
        }
        else if (state == 1 || state == 2)
            game.ClearHighPause();
        if (state == 2)
            EndSavingThread();
        return;
    }
    if (m_iconId == -1)
        return;
    CMutexLock lock(m_stateLock);
    if (game.GetRealTime() - m_iconStart > 3.0f)
    {
        game.HideSavingIcon(m_iconId);
        m_iconId = -1;
    }
}

void CSaveSystem::EndSavingThread()
{
    QNSys::WaitThread(m_thread, -1);
    QNSys::CloseThread(m_thread);
    m_thread = QNSys::NO_THREAD;
    if (m_captureRequested)
        m_services.game->ReleaseCapture();
    m_captureRequested = false;
    m_savingState.store(0);
    m_threadRunning.store(false, std::memory_order_release);
}

void CSaveSystem::FinishSaving()
{
    if (!m_threadRunning.load() || OnSavingThread())
        return;
    {
        CMutexLock lock(m_stateLock);
        if (m_savingState.load() == -1)
        {
            m_savingState.store(0);
            m_startSignal.Release();
        }
    }
    QNSys::WaitThread(m_thread, -1);
    CMutexLock lock(m_stateLock);
    m_services.game->ClearHighPause();
    EndSavingThread();
}
