#pragma once

// Ptr: the counted handle of CRefCountedObject-derived objects. Copying takes
// a reference, destroying or reassigning gives one back; the release that
// takes the count to zero runs the object's OnRelease and then deletes it.
//
// The guardian decides how count changes are protected:
// - PtrGuardianMultiThreadsSafe (the default): every change, including the
//   release hook and destructor that run at zero, happens inside the
//   process-wide handle lock (GetHandleLock), so handles may be copied and
//   released on any thread. Destructors that release further handles
//   re-enter the lock recursively.
// - PtrGuardianMultiThreadsUnsafe: no lock; the objects and all their handles
//   stay on one thread at a time.
// One handle object itself is not to be changed by two threads at once.

#include "core/Mutex.h"
#include "core/RefCountedObject.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// Base of every handle: destroying a handle through it releases the reference
// of the concrete handle type.
class PtrRefCountedObject
{
public:
    virtual ~PtrRefCountedObject() = default;
};

// Count changes of safe handles, also for code that holds references without
// a handle (AddRef / Release pair up like a handle's copy and destruction).
struct PtrGuardianMultiThreadsSafe
{
    static void Lock() { GetHandleLock().Lock(); }
    static void Unlock() { GetHandleLock().Unlock(); }

    static void AddRef(CRefCountedObject* object)
    {
        Lock();
        ++object->m_refCount;
        Unlock();
    }
    static void Release(CRefCountedObject* object)
    {
        Lock();
        ReleaseLocked(object);
        Unlock();
    }
    // The caller holds the lock.
    static void ReleaseLocked(CRefCountedObject* object)
    {
        if (--object->m_refCount == 0)
        {
            object->OnRelease();
            delete object;
        }
    }
};

struct PtrGuardianMultiThreadsUnsafe
{
    static void Lock() {}
    static void Unlock() {}

    static void AddRef(CRefCountedObject* object) { ++object->m_refCount; }
    static void Release(CRefCountedObject* object) { ReleaseLocked(object); }
    static void ReleaseLocked(CRefCountedObject* object)
    {
        if (--object->m_refCount == 0)
        {
            object->OnRelease();
            delete object;
        }
    }
};

template <class T, class Guardian = PtrGuardianMultiThreadsSafe>
class Ptr : public PtrRefCountedObject
{
public:
    using ElementType = T;
    using GuardianType = Guardian;

    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    Ptr(T* object)
        : m_object(object)
    {
        if (object)
            Guardian::AddRef(Base(object));
    }
    Ptr(const Ptr& other)
        : Ptr(other.m_object)
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U, Guardian>& other)
        : Ptr(static_cast<T*>(other.Get()))
    {
    }
    // Moves the reference: no count changes.
    Ptr(Ptr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    ~Ptr() override { Reset(); }

    Ptr& operator=(const Ptr& other)
    {
        Assign(other.m_object);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr& operator=(const Ptr<U, Guardian>& other)
    {
        Assign(static_cast<T*>(other.Get()));
        return *this;
    }
    Ptr& operator=(T* object)
    {
        Assign(object);
        return *this;
    }
    Ptr& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }
    Ptr& operator=(Ptr&& other) noexcept
    {
        if (this != &other)
        {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                Guardian::Release(Base(old));
        }
        return *this;
    }

    // Releases the reference; the handle is empty afterwards.
    void Reset()
    {
        // Emptied first: a destructor run by the release may look at this handle.
        if (T* old = std::exchange(m_object, nullptr))
            Guardian::Release(Base(old));
    }

    // As assigning object, for a caller that holds the guardian's lock
    // already (taking the recursive lock again would still cost two atomic
    // steps).
    void AssignLocked(T* object)
    {
        if (object == m_object)
            return;
        if (object)
            ++Base(object)->m_refCount;
        T* old = std::exchange(m_object, object);
        if (old)
            Guardian::ReleaseLocked(Base(old));
    }

    // A handle of this class made from a handle of any counted class by a
    // run-time type test: empty when the object is not a T. It reaches a
    // class below a virtual base (the UI items share CRefCountedObject so),
    // where a static conversion cannot go. The new reference is taken as any
    // handle takes one, under the guardian.
    template <class U>
    static Ptr DynamicCastFrom(const Ptr<U, Guardian>& other)
    {
        return Ptr(dynamic_cast<T*>(other.Get()));
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool IsNull() const { return m_object == nullptr; }

    bool operator==(const Ptr& other) const { return m_object == other.m_object; }
    bool operator==(const T* object) const { return m_object == object; }
    bool operator<(const Ptr& other) const { return m_object < other.m_object; }

private:
    static CRefCountedObject* Base(const T* object)
    {
        return const_cast<CRefCountedObject*>(static_cast<const CRefCountedObject*>(object));
    }

    // One lock acquisition for the whole change. The new reference is taken
    // before the old one is given back: releasing the old object may destroy
    // the handle we copy from, or the last other reference to the new object.
    void Assign(T* object)
    {
        if (object == m_object)
            return;
        Guardian::Lock();
        AssignLocked(object);
        Guardian::Unlock();
    }

    T* m_object = nullptr;
};

static_assert(sizeof(Ptr<CRefCountedObject>) == 16, "a handle is its table pointer and the object pointer");

namespace ptr_detail
{
// Negative, zero or positive as a sorts before, with or after b, the
// letters A-Z taken as a-z and other bytes by unsigned value.
inline int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char x = (unsigned char)(*a >= 'A' && *a <= 'Z' ? *a + 32 : *a);
        const unsigned char y = (unsigned char)(*b >= 'A' && *b <= 'Z' ? *b + 32 : *b);
        if (x != y || x == 0)
            return int(x) - int(y);
    }
}
} // namespace ptr_detail

// Two values; copied in field order, destroyed in reverse order.
template <class A, class B>
struct TPair
{
    TPair() = default;
    TPair(const A& a, const B& b)
        : first(a)
        , second(b)
    {
    }

    bool operator==(const TPair& other) const { return first == other.first && second == other.second; }

    // The order of name lists: the firsts compared without regard to ASCII
    // letter case, then the seconds the same way. For pairs of 8-bit texts
    // (both halves answer GetText()).
    static bool LessNoCase(const TPair& a, const TPair& b)
    {
        const int order = ptr_detail::CompareNoCase(a.first.GetText(), b.first.GetText());
        return order != 0 ? order < 0 : ptr_detail::CompareNoCase(a.second.GetText(), b.second.GetText()) < 0;
    }

    A first{};
    B second{};
};
