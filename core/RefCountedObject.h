#pragma once

// Base of objects shared through Ptr handles. The count is intrusive and
// plain: it is changed only under the handle guardian's rules (under the
// process-wide handle lock for safe handles, by one thread for unsafe ones),
// never by an atomic operation of its own.
//
// A new object starts at count 0 and is owned by its creator until the first
// handle takes it; the release that takes the count from 1 to 0 calls
// OnRelease and then deletes the object through its virtual destructor.

#include <cstdint>

template <class T, class Guardian>
class Ptr;
struct PtrGuardianMultiThreadsSafe;
struct PtrGuardianMultiThreadsUnsafe;

class CRefCountedObject
{
public:
    CRefCountedObject() = default;
    // A copy is a new object: it starts uncounted.
    CRefCountedObject(const CRefCountedObject&) {}
    CRefCountedObject& operator=(const CRefCountedObject&) { return *this; }
    virtual ~CRefCountedObject() = default;

    // Drops the object's contents (default: nothing).
    virtual void Clear() {}
    // A text describing the object (default: the empty text). The text lives
    // at least as long as the object.
    virtual const char* GetText() const { return ""; }
    // The class name as text.
    virtual const char* GetClassName() const { return "CRefCountedObject"; }
    // Release hook: runs once when the count has just dropped to zero, before
    // the object is deleted (default: nothing). Under safe handles it runs
    // with the handle lock held.
    virtual void OnRelease() {}

    int32_t GetRefCount() const { return m_refCount; }

private:
    friend struct PtrGuardianMultiThreadsSafe;
    friend struct PtrGuardianMultiThreadsUnsafe;
    template <class T, class Guardian>
    friend class Ptr;

    int32_t m_refCount = 0;
};
