/*
 * Wraps a public call in the system's lock, turns running out of memory into an error code and,
 * when logging is on, keeps a record of the call. Run takes the lock and runs the body, then
 * passes the arguments to Log, which makes text of them through the AppendLogValue overloads.
 * Bodies share two members with it: m_held, the lock that WithoutLock and WaitForLoads act on, and
 * m_logOutput, where a body leaves the text of its result.
 */
#pragma once

// Run and the call log's text of values: included by the parts of
// EventSystemLocal (private to the layer).

#include "platform/audio/EventSystemLocal.h"

#include <cstdio>
#include <string>
#include <type_traits>

namespace audio
{

// A run of floats for the log.
struct LogFloats
{
    const float* values;
    int count;
};

// A pointer type needs an overload of its own below: without one it would convert to bool and
// print as true.
inline void AppendLogValue(std::string& out, bool value) { out += value ? "true" : "false"; }
inline void AppendLogValue(std::string& out, int value) { out += std::to_string(value); }
inline void AppendLogValue(std::string& out, uint32_t value) { out += std::to_string(value); }
inline void AppendLogValue(std::string& out, float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    out += text;
}
inline void AppendLogValue(std::string& out, const char* text)
{
    if (!text)
    {
        out += "null";
        return;
    }
    out += '"';
    out += text;
    out += '"';
}
template <class Tag>
void AppendLogValue(std::string& out, Handle<Tag> handle)
{
    out += HandleText(handle.value);
}
inline void AppendLogValue(std::string& out, const VECTOR* vector)
{
    if (!vector)
    {
        out += "null";
        return;
    }
    out += '(';
    AppendLogValue(out, vector->x);
    out += ' ';
    AppendLogValue(out, vector->y);
    out += ' ';
    AppendLogValue(out, vector->z);
    out += ')';
}
inline void AppendLogValue(std::string& out, const LogFloats& floats)
{
    out += '[';
    // A null pointer prints as [], while the values 0.5 and 1 print as [0.5 1].
    for (int i = 0; floats.values && i < floats.count; ++i)
    {
        if (i)
            out += ' ';
        AppendLogValue(out, floats.values[i]);
    }
    out += ']';
}
inline void AppendLogValue(std::string& out, const REVERB_CHANNELPROPERTIES* properties)
{
    if (!properties)
    {
        out += "null";
        return;
    }
    out += "{" + std::to_string(properties->Direct) + " " + std::to_string(properties->Room) + " " +
           std::to_string(properties->Flags) + "}";
}
inline void AppendLogValue(std::string& out, const REVERB_PROPERTIES* properties)
{
    if (!properties)
    {
        out += "null";
        return;
    }
    out += '{';
    bool first = true;
#define AUDIO_REVERB_LOG(type, field) \
    if (!first)                       \
        out += ' ';                   \
    first = false;                    \
    AppendLogValue(out, properties->field);
    AUDIO_REVERB_FIELDS(AUDIO_REVERB_LOG)
#undef AUDIO_REVERB_LOG
    out += '}';
}

template <class... Args>
void EventSystemLocal::Log(const char* call, RESULT result, const Args&... args)
{
    CallRecord record;
    record.call = call;
    bool first = true;
    [[maybe_unused]] auto append = [&](const auto& value) {
        if (!first)
            record.args += ", ";
        first = false;
        AppendLogValue(record.args, value);
    };
    (append(args), ...);
    record.result = result;
    record.output = std::move(m_logOutput);
    // A moved-from string has unspecified content, so it is emptied for the next call.
    m_logOutput.clear();
    m_log.Add(std::move(record));
}

// The mutex is not recursive: a body must not call a method that uses Run, except inside
// WithoutLock.
template <class Body, class... Args>
RESULT EventSystemLocal::Run(const char* call, Body&& body, const Args&... args)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // While WithoutLock has the mutex free, another Run can start with m_held still set, so the
    // earlier pointer is kept and put back.
    std::unique_lock<std::mutex>* outer = m_held;
    m_held = &lock;
    RESULT result;
    try
    {
        result = body();
    }
    catch (const std::bad_alloc&)
    {
        result = ERR_MEMORY;
    }
    m_held = outer;
    if (m_logging)
        Log(call, result, args...);
    else
        m_logOutput.clear();
    return result;
}

template <class Work>
void EventSystemLocal::WithoutLock(Work&& work)
{
    // Other calls can change m_held while the mutex is free, so the local copy is relocked and put
    // back. Anything read before the work may be stale after it.
    std::unique_lock<std::mutex>* held = m_held;
    held->unlock();
    work();
    held->lock();
    m_held = held;
}

template <class Condition>
void EventSystemLocal::WaitForLoads(Condition&& condition)
{
    // The condition is tested with the mutex held; it is free only during the sleep, when m_held
    // can change.
    std::unique_lock<std::mutex>* held = m_held;
    m_loadIdle.wait(*held, condition);
    m_held = held;
}

template <class Body, class... Args>
RESULT EventSystemLocal::OnInstance(const char* call, Event event, Body&& body, const Args&... args)
{
    // The event is resolved under the same lock the body runs in, so the slot cannot be changed by
    // another locked call in between.
    return Run(
        call,
        [&]() -> RESULT {
            EventRef ref;
            if (!ResolveEvent(event, false, ref))
                return ERR_INVALID_HANDLE;
            return body(*ref.slot, ref);
        },
        event, args...);
}

} // namespace audio
