// The engine's loading and saving threads have 512 KiB stacks: the deepest
// value the format allows must be written and read there, and the deepest
// damaged input refused there.

#include <gtest/gtest.h>

#include "ScriptValueTestVm.h"
#include "core/Thread.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/dispatch/ScriptValueMemoryOutput.h"
#include "script/dispatch/ScriptValueWriter.h"

namespace
{
// The results start at the values the test rejects, so a Run that returns early fails it. They are
// plain members without a lock, to be read only after Join.
class CDeepValueThread : public CThread
{
public:
    bool deepestRoundTrip = false;
    bool tooDeepWritten = true;
    bool hostileRead = true;

protected:
    void Run() override
    {
        // The VM is opened, used and closed on this thread, so writing and reading both use its
        // stack.
        CScriptValueTestVm vm;
        HSQUIRRELVM v = vm.vm();
        // 256 levels, alternating instances, tables and arrays.
        if (!vm.Run("function Chain(n) { local top = null;"
                    "  for (local i = 0; i < n; i++) {"
                    "    if (i % 3 == 0) { local node = Node(); node.next = top; node.value = i; top = node; }"
                    "    else if (i % 3 == 1) top = { down = top };"
                    "    else top = [top]; }"
                    "  return top; }"))
            return;
        bool written = false;
        // Write returns the element without the leading magic the reader expects, so the two are
        // joined here.
        Bytes bytes = Hex("0d f0 ad ba");
        Bytes element = vm.Write("Chain(256)", &written);
        bytes.insert(bytes.end(), element.begin(), element.end());
        if (written && ReadScriptValueFromMemory(v, bytes.data(), bytes.size()))
        {
            deepestRoundTrip = vm.TopEquals("Chain(256)");
            sq_poptop(v);
        }
        vm.Write("Chain(257)", &tooDeepWritten);

        Bytes hostile = Hex("0d f0 ad ba");
        // Each copy is 22 bytes and stops where the value of next should begin, so the following
        // copy nests inside it. 100000 copies make 2.2 million bytes of ever deeper input with no
        // innermost value.
        Bytes level = Hex("0f 00 04 00 04 00 00 00 'Node' 04 00 04 00 00 00 'next'");
        for (int i = 0; i < 100000; ++i)
            hostile.insert(hostile.end(), level.begin(), level.end());
        hostileRead = ReadScriptValueFromMemory(v, hostile.data(), hostile.size());
    }
};

TEST(ScriptValueThreadTest, DeepestValuesFitTheEngineThreadStack)
{
    CDeepValueThread thread;
    ASSERT_TRUE(thread.Start("ScriptValues", SThreadConfig{}));
    ASSERT_TRUE(thread.Join());
    EXPECT_TRUE(thread.deepestRoundTrip);
    EXPECT_FALSE(thread.tooDeepWritten);
    EXPECT_FALSE(thread.hostileRead);
}
} // namespace
