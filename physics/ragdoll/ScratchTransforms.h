#pragma once
// A temporary array of pose transforms from the calling thread's kit
// scratch arena (the per-thread memory router's), given back when the
// array goes; a thread without a router gets a heap array. Arrays nest in
// stack order. One thread: the one that made it.

#include "platform/anim/QsTransform.h"
#include "platform/physics/Memory.h"

#include <cstdint>
#include <new>
#include <vector>

class CScratchTransforms
{
public:
    explicit CScratchTransforms(uint32_t count) : m_router(kit::MemorySystem::GetThreadRouter())
    {
        if (m_router != nullptr)
        {
            m_mark = m_router->GetScratch().GetMark();
            m_data = static_cast<anim::QsTransform*>(m_router->GetScratch().Allocate(sizeof(anim::QsTransform) * count));
            for (uint32_t i = 0; i < count; ++i)
                new (m_data + i) anim::QsTransform();
        }
        else
        {
            m_heap.resize(count);
            m_data = m_heap.data();
        }
    }
    ~CScratchTransforms()
    {
        if (m_router != nullptr)
            m_router->GetScratch().Rewind(m_mark);
    }
    CScratchTransforms(const CScratchTransforms&) = delete;
    CScratchTransforms& operator=(const CScratchTransforms&) = delete;

    anim::QsTransform* Data() { return m_data; }
    anim::QsTransform& operator[](uint32_t i) { return m_data[i]; }

private:
    kit::MemoryRouter* m_router;
    kit::ScratchArena::Mark m_mark{};
    anim::QsTransform* m_data = nullptr;
    std::vector<anim::QsTransform> m_heap;
};
