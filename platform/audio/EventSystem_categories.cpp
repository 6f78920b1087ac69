/*
 * Looks up sound categories and reads or changes their volume and pause flag, and keeps the reverb
 * settings and the listener's vectors. Each public method does its work in a body passed to Run,
 * so it holds the lock throughout. Category calls first turn the handle into a node through
 * ResolveCategory, and a handle that fails there gives ERR_INVALID_HANDLE before the other
 * arguments are looked at. The setters here only store values in the nodes or in members; nothing
 * in them passes the change on to playing sounds.
 */
#include "platform/audio/EventSystemRun.h"

#include <algorithm>
#include <cmath>

namespace audio
{

// Checks kind, serial, generation and range before indexing, and writes *index only on success.
// Category handles are made with generation 1 in this layer's lookups, so another generation is
// refused. The result points into m_categories, so use it only while the lock is held.
CategoryNode* EventSystemLocal::ResolveCategory(EventCategory category, uint32_t* index)
{
    if (HandleKindOf(category.value) != HandleKind::EventCategory || HandleSerialOf(category.value) != m_serial ||
        HandleGenerationOf(category.value) != 1 || HandleIndexOf(category.value) >= m_categories.size())
        return nullptr;
    *index = HandleIndexOf(category.value);
    return &m_categories[*index];
}

RESULT EventSystemLocal::getCategory(const char* name, EventCategory* category)
{
    return Run(
        "EventSystem::getCategory",
        [&]() -> RESULT {
            if (!name || !category)
                return ERR_INVALID_PARAM;
            // Searches all the categories, not just the master's children, and the first one with
            // the name wins. The place in m_categories becomes the index part of the handle.
            for (uint32_t c = 0; c < m_categories.size(); ++c)
                if (m_categories[c].name == name)
                {
                    *category = EventCategory(MakeHandle(HandleKind::EventCategory, 1, c));
                    if (m_logging)
                        m_logOutput = HandleText(category->value);
                    return OK;
                }
            return ERR_NOT_FOUND;
        },
        name);
}

// Counts the master's direct children, which is the range getCategoryByIndex accepts, and not all
// the categories that getCategory can find.
RESULT EventSystemLocal::getNumCategories(int* count)
{
    return Run("EventSystem::getNumCategories", [&]() -> RESULT {
        if (!count)
            return ERR_INVALID_PARAM;
        *count = int(m_masterChildren.size());
        if (m_logging)
            m_logOutput = std::to_string(*count);
        return OK;
    });
}

RESULT EventSystemLocal::getCategoryByIndex(int index, EventCategory* category)
{
    return Run(
        "EventSystem::getCategoryByIndex",
        [&]() -> RESULT {
            // The sign is tested before the cast to size_t, which would turn -1 into a huge
            // number. m_masterChildren holds indices into m_categories: if it is {3, 5}, index 1
            // gives a handle to category 5.
            if (!category || index < 0 || size_t(index) >= m_masterChildren.size())
                return ERR_INVALID_PARAM;
            *category = EventCategory(MakeHandle(HandleKind::EventCategory, 1, m_masterChildren[size_t(index)]));
            return OK;
        },
        index);
}

RESULT EventSystemLocal::getInfo(EventCategory category, int* index, std::string* name)
{
    return Run(
        "EventCategory::getInfo",
        [&]() -> RESULT {
            uint32_t c = 0;
            CategoryNode* node = ResolveCategory(category, &c);
            if (!node)
                return ERR_INVALID_HANDLE;
            // This is the place in m_categories, not the one getCategoryByIndex takes: with master
            // children {3, 5}, the second child reports 5. Either output may be null when the
            // caller does not want it.
            if (index)
                *index = int(c);
            if (name)
                *name = node->name;
            return OK;
        },
        category);
}

RESULT EventSystemLocal::getVolume(EventCategory category, float* volume)
{
    return Run(
        "EventCategory::getVolume",
        [&]() -> RESULT {
            uint32_t c = 0;
            CategoryNode* node = ResolveCategory(category, &c);
            if (!node)
                return ERR_INVALID_HANDLE;
            if (!volume)
                return ERR_INVALID_PARAM;
            *volume = node->volume;
            return OK;
        },
        category);
}

RESULT EventSystemLocal::setVolume(EventCategory category, float volume)
{
    return Run(
        "EventCategory::setVolume",
        [&]() -> RESULT {
            uint32_t c = 0;
            CategoryNode* node = ResolveCategory(category, &c);
            if (!node)
                return ERR_INVALID_HANDLE;
            // Clamping would let a NaN through, since both of its comparisons are false, so values
            // that are not finite are refused first. After that 1.5 is stored as 1 and -0.25 as 0,
            // though the log shows the value the caller gave.
            if (!std::isfinite(volume))
                return ERR_INVALID_PARAM;
            node->volume = std::clamp(volume, 0.0f, 1.0f);
            return OK;
        },
        category, volume);
}

RESULT EventSystemLocal::getPaused(EventCategory category, bool* paused)
{
    return Run(
        "EventCategory::getPaused",
        [&]() -> RESULT {
            uint32_t c = 0;
            CategoryNode* node = ResolveCategory(category, &c);
            if (!node)
                return ERR_INVALID_HANDLE;
            if (!paused)
                return ERR_INVALID_PARAM;
            *paused = node->paused;
            return OK;
        },
        category);
}

RESULT EventSystemLocal::setPaused(EventCategory category, bool paused)
{
    return Run(
        "EventCategory::setPaused",
        [&]() -> RESULT {
            uint32_t c = 0;
            CategoryNode* node = ResolveCategory(category, &c);
            if (!node)
                return ERR_INVALID_HANDLE;
            // Only this node's own flag changes; no other category is touched.
            node->paused = paused;
            return OK;
        },
        category, paused);
}

RESULT EventSystemLocal::setReverbProperties(const REVERB_PROPERTIES* properties)
{
    return Run(
        "EventSystem::setReverbProperties",
        [&]() -> RESULT {
            if (!properties)
                return ERR_INVALID_PARAM;
            // The whole structure is copied, so the caller's need not outlive the call. Its fields
            // are stored as given, with no range check.
            m_reverb = *properties;
            return OK;
        },
        properties);
}

RESULT EventSystemLocal::getReverbProperties(REVERB_PROPERTIES* properties)
{
    return Run("EventSystem::getReverbProperties", [&]() -> RESULT {
        if (!properties)
            return ERR_INVALID_PARAM;
        *properties = m_reverb;
        return OK;
    });
}

RESULT EventSystemLocal::set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                                 const VECTOR* forward, const VECTOR* up)
{
    return Run(
        "EventSystem::set3DListenerAttributes",
        [&]() -> RESULT {
            // There is one listener, number 0.
            if (listener != 0)
                return ERR_INVALID_PARAM;
            // All four vectors are tested before the first is stored, so a call with a good
            // position and a NaN in up changes nothing. A null vector is skipped here and leaves
            // its stored value as it was.
            for (const VECTOR* vector : {position, velocity, forward, up})
                if (vector && !(std::isfinite(vector->x) && std::isfinite(vector->y) && std::isfinite(vector->z)))
                    return ERR_INVALID_PARAM;
            if (position)
                m_listenerPosition = *position;
            if (velocity)
                m_listenerVelocity = *velocity;
            if (forward)
                m_listenerForward = *forward;
            if (up)
                m_listenerUp = *up;
            return OK;
        },
        listener, position, velocity, forward, up);
}

RESULT EventSystemLocal::get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward,
                                                 VECTOR* up)
{
    return Run(
        "EventSystem::get3DListenerAttributes",
        [&]() -> RESULT {
            if (listener != 0)
                return ERR_INVALID_PARAM;
            // Each output is optional: a null pointer skips that vector.
            if (position)
                *position = m_listenerPosition;
            if (velocity)
                *velocity = m_listenerVelocity;
            if (forward)
                *forward = m_listenerForward;
            if (up)
                *up = m_listenerUp;
            return OK;
        },
        listener);
}

} // namespace audio
