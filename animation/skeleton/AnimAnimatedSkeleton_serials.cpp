// The list of live skeletons by serial. Skeletons are made and destroyed on
// the main thread and, while a level loads, on the loading thread; finding
// one is a script-thread affair. The list locks so neither has to know.

#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include <mutex>
#include <unordered_map>

namespace
{
struct SSerialList
{
    std::mutex lock;
    std::unordered_map<uint32_t, CAnimAnimatedSkeleton*> live;
    uint32_t next = 1;
};

SSerialList& Serials()
{
    static SSerialList list;
    return list;
}
}

uint32_t CAnimAnimatedSkeleton::ListSerial(CAnimAnimatedSkeleton* skeleton)
{
    SSerialList& list = Serials();
    std::lock_guard<std::mutex> hold(list.lock);
    // Four billion skeletons in one run would wrap the counter; the numbers
    // still alive are skipped then, and 0 never given.
    uint32_t serial = list.next;
    while (serial == 0 || list.live.count(serial) != 0)
        ++serial;
    list.next = serial + 1;
    list.live.emplace(serial, skeleton);
    return serial;
}

void CAnimAnimatedSkeleton::UnlistSerial(uint32_t serial)
{
    SSerialList& list = Serials();
    std::lock_guard<std::mutex> hold(list.lock);
    list.live.erase(serial);
}

CAnimAnimatedSkeleton* CAnimAnimatedSkeleton::FindBySerial(uint32_t serial)
{
    SSerialList& list = Serials();
    std::lock_guard<std::mutex> hold(list.lock);
    const auto found = list.live.find(serial);
    return found != list.live.end() ? found->second : nullptr;
}

int32_t CAnimAnimatedSkeleton::GetNodeIndex(const CAnimNode* node) const
{
    for (uint32_t i = 0; i < m_nodes.Count(); ++i)
        if (m_nodes[i] == node)
            return int32_t(i);
    return -1;
}
