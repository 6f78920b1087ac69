/*
 * Tests the intrusive handle Ptr over CRefCountedObject: counting, the order of release hook and
 * destructor, casts, moves, pairs of handles and use from many threads. CTracked writes its hook
 * and destruction into a log owned by the test, so most checks compare that log with the expected
 * sequence. An object starts with a count of zero and belongs to nobody until a handle takes it;
 * the last handle to let go runs the hook, then destroys it. The threaded tests rely on the
 * default handle's counting being atomic.
 */
#include "core/Ptr.h"
#include "core/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Records its release hook and destruction in a log the test owns.
class CTracked : public CRefCountedObject
{
public:
    // Keeps a reference to the log, so the log must outlive the object; the tests declare it
    // before their handles.
    CTracked(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    ~CTracked() override { m_log.push_back("destroy " + m_name); }
    void OnRelease() override
    {
        // Logs the count as the hook sees it, which is already 0 for the last release.
        m_log.push_back("release " + m_name + " at " + std::to_string(GetRefCount()));
    }
    const char* GetClassName() const override { return "CTracked"; }

    // Destroyed after the destructor body has run, so "destroy" of this object is logged before
    // the next one is released.
    Ptr<CTracked> next;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class CDerived : public CTracked
{
public:
    using CTracked::CTracked;
};

}  // namespace

TEST(Ptr, LastReleaseRunsTheHookOnceThenDestroys)
{
    std::vector<std::string> log;
    auto* object = new CTracked(log, "a");
    // Creating the object takes no reference; the first handle raises the count to 1 and the
    // second to 2.
    EXPECT_EQ(object->GetRefCount(), 0);
    {
        Ptr<CTracked> first(object);
        Ptr<CTracked> second = first;
        EXPECT_EQ(object->GetRefCount(), 2);
        first.Reset();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"release a at 0", "destroy a"}));
}

TEST(Ptr, AssigningTheSameObjectChangesNothing)
{
    std::vector<std::string> log;
    Ptr<CTracked> handle(new CTracked(log, "a"));
    Ptr<CTracked> other = handle;
    Ptr<CTracked>& alias = handle;
    // Self-assignment through an alias, from a second handle and from the raw pointer in turn.
    // Each must leave the count at 2 and must not let it touch zero on the way.
    handle = alias;
    handle = other;
    handle = handle.Get();
    EXPECT_EQ(handle->GetRefCount(), 2);
    EXPECT_TRUE(log.empty());
}

TEST(Ptr, EmptyHandlesCountNothing)
{
    Ptr<CTracked> empty;
    Ptr<CTracked> copy = empty;
    copy = empty;
    copy.Reset();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copy == empty);
    EXPECT_TRUE(copy == nullptr);
}

TEST(Ptr, ReassignmentReleasesTheOldObject)
{
    std::vector<std::string> log;
    Ptr<CTracked> handle(new CTracked(log, "a"));
    handle = new CTracked(log, "b");
    EXPECT_EQ(log, (std::vector<std::string>{"release a at 0", "destroy a"}));
    handle = nullptr;
    EXPECT_EQ(log.back(), "destroy b");
}

TEST(Ptr, DestructorChainsReleaseOnTheSameThread)
{
    std::vector<std::string> log;
    Ptr<CTracked> head(new CTracked(log, "a"));
    head->next = new CTracked(log, "b");
    head->next->next = new CTracked(log, "c");
    head.Reset();
    // Each destructor body logs before its member handle releases the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"release a at 0", "destroy a", "release b at 0", "destroy b",
                                             "release c at 0", "destroy c"}));
}

TEST(Ptr, AssigningFromInsideTheReleasedObjectKeepsTheNewOne)
{
    std::vector<std::string> log;
    Ptr<CTracked> head(new CTracked(log, "a"));
    head->next = new CTracked(log, "b");
    // The source handle lives in the object this assignment releases.
    head = head->next;
    // Object b was held only by a's member handle. The assignment must count b before it releases
    // a, since destroying a drops that member's reference and would otherwise destroy b as well.
    ASSERT_FALSE(head.IsNull());
    EXPECT_EQ(head->GetRefCount(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"release a at 0", "destroy a"}));
}

TEST(Ptr, DestroyingThroughTheHandleBaseReleases)
{
    std::vector<std::string> log;
    PtrRefCountedObject* handle = new Ptr<CTracked>(new CTracked(log, "a"));
    // Needs a virtual destructor in the handle's base, or the Ptr part would not release its
    // object.
    delete handle;
    EXPECT_EQ(log.size(), 2u);
}

TEST(Ptr, ConvertsToABaseHandleAndMoves)
{
    std::vector<std::string> log;
    Ptr<CDerived> derived(new CDerived(log, "d"));
    Ptr<CTracked> base = derived;
    EXPECT_EQ(base->GetRefCount(), 2);
    Ptr<CTracked> moved = std::move(base);
    // Moving hands the reference over: the count stays 2, for derived and moved, and the source is
    // left empty.
    EXPECT_TRUE(base.IsNull());
    EXPECT_EQ(moved->GetRefCount(), 2);
    Ptr<CRefCountedObject> root = moved;
    // CDerived does not override the name, so the inherited one comes back.
    EXPECT_STREQ(root->GetClassName(), "CTracked");
    EXPECT_STREQ(root->GetText(), "");
}

namespace
{

// Two classes sharing the counted base virtually, as the UI items do.
class CPart : public virtual CRefCountedObject
{
};
// The counted base is virtual here, and C++ forbids static_cast from a virtual base down to a
// derived class. The downcast therefore has to be resolved at run time.
class CWhole : public CPart
{
public:
    explicit CWhole(bool& destroyed) : m_destroyed(destroyed) {}
    ~CWhole() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};
class COther : public virtual CRefCountedObject
{
};

}  // namespace

TEST(Ptr, DynamicCastFromTestsTheClassBelowAVirtualBase)
{
    bool destroyed = false;
    Ptr<CRefCountedObject> root(new CWhole(destroyed));
    Ptr<CWhole> whole = Ptr<CWhole>::DynamicCastFrom(root);
    ASSERT_FALSE(whole.IsNull());
    // A virtual base may lie at another address than the whole object, so both pointers are
    // compared as the base type.
    EXPECT_EQ(static_cast<CRefCountedObject*>(whole.Get()), root.Get());
    EXPECT_EQ(root->GetRefCount(), 2) << "the cast takes a reference of its own";
    EXPECT_FALSE(Ptr<CPart>::DynamicCastFrom(whole).IsNull());
    EXPECT_TRUE(Ptr<COther>::DynamicCastFrom(root).IsNull()) << "another class gives an empty handle";
    EXPECT_EQ(root->GetRefCount(), 2) << "a failed cast counts nothing";
    EXPECT_TRUE(Ptr<CWhole>::DynamicCastFrom(Ptr<CRefCountedObject>()).IsNull());
    root = nullptr;
    EXPECT_FALSE(destroyed) << "the cast handle keeps the object";
    whole = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(Ptr, UnsafeGuardianCountsTheSameWay)
{
    std::vector<std::string> log;
    {
        Ptr<CTracked, PtrGuardianMultiThreadsUnsafe> handle(new CTracked(log, "u"));
        Ptr<CTracked, PtrGuardianMultiThreadsUnsafe> copy = handle;
        handle = copy;
        EXPECT_EQ(copy->GetRefCount(), 2);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"release u at 0", "destroy u"}));
}

TEST(Ptr, PairReleasesSecondBeforeFirst)
{
    std::vector<std::string> log;
    {
        // Members are destroyed in reverse order. The copy goes first and only lowers the counts;
        // then the pair logs release and destroy of second at entries 0 and 1, and of first at 2
        // and 3.
        TPair<Ptr<CTracked>, Ptr<CTracked>> pair(new CTracked(log, "first"), new CTracked(log, "second"));
        TPair<Ptr<CTracked>, Ptr<CTracked>> copy = pair;
        EXPECT_TRUE(copy == pair);
        EXPECT_EQ(pair.first->GetRefCount(), 2);
    }
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "destroy second");
    EXPECT_EQ(log[3], "destroy first");
}

TEST(Ptr, PairLessNoCaseOrdersByFirstThenSecondIgnoringLetterCase)
{
    using TNames = TPair<String, String>;
    struct SCase
    {
        const char *a1, *a2, *b1, *b2;
        bool less;
    };
    // The "_x" row tells the folding direction: '_' is 95, 'a' 97 and 'A' 65, so folding to upper
    // case would reverse the result.
    const SCase cases[] = {
        {"Alpha", "x", "beta", "a", true},   // the firsts decide, case aside
        {"beta", "a", "ALPHA", "z", false},
        {"Icon", "A", "icon", "b", true},    // equal firsts: the seconds decide
        {"icon", "B", "ICON", "a", false},
        {"icon", "a", "ICON", "A", false},   // equal both ways: neither before
        {"ab", "", "abc", "", true},         // a prefix sorts first
        {"_x", "", "AX", "", true},          // letters fold to lower case: '_' below them
        {"{x", "", "AX", "", false},         // '{' above them
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TNames::LessNoCase(TNames(String(c.a1), String(c.a2)), TNames(String(c.b1), String(c.b2))), c.less)
            << c.a1 << "/" << c.a2 << " < " << c.b1 << "/" << c.b2;
}

TEST(Ptr, HandleCopiesFromManyThreadsKeepTheCount)
{
    std::vector<std::string> log;
    Ptr<CTracked> shared(new CTracked(log, "shared"));
    constexpr int THREADS = 8;
    constexpr int COPIES = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&shared] {
            // The 16 slots are reused in turn, so from the 17th round on each assignment also
            // releases an older reference to the same object.
            std::vector<Ptr<CTracked>> held(16);
            for (int i = 0; i < COPIES; ++i)
                held[i % held.size()] = i % 3 == 0 ? Ptr<CTracked>(shared) : shared;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread's vector is gone by the time it is joined, which leaves only the shared handle.
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_TRUE(log.empty());
    shared.Reset();
    EXPECT_EQ(log.size(), 2u);
}

TEST(Ptr, LastReferencesDroppedOnManyThreadsDeleteOnce)
{
    std::atomic<int> destroyed{0};
    class CCounted : public CRefCountedObject
    {
    public:
        explicit CCounted(std::atomic<int>& destroyed)
            : m_destroyed(destroyed)
        {
        }
        // Atomic because the last reference, and so the destructor, may fall to whichever thread
        // clears last.
        ~CCounted() override { ++m_destroyed; }

    private:
        std::atomic<int>& m_destroyed;
    };

    constexpr int OBJECTS = 2000;
    constexpr int THREADS = 4;
    std::vector<std::vector<Ptr<CCounted>>> perThread(THREADS);
    for (int i = 0; i < OBJECTS; ++i)
    {
        // This local handle ends with the iteration, leaving each object with four references, one
        // in each thread's vector.
        Ptr<CCounted> object(new CCounted(destroyed));
        for (auto& handles : perThread)
            handles.push_back(object);
    }
    std::vector<std::thread> threads;
    for (auto& handles : perThread)
        threads.emplace_back([&handles] { handles.clear(); });
    for (std::thread& thread : threads)
        thread.join();
    // A missed last release would give fewer than 2000, a double one more.
    EXPECT_EQ(destroyed, OBJECTS);
}
