#include "script/ScriptVM.h"

#include <cassert>

namespace SqPlus
{
HSQUIRRELVM CurrentVM = nullptr;
}

namespace
{
std::atomic<std::thread::id> g_owner{};
thread_local int t_depth = 0;
}

CScriptThreadCheck::CScriptThreadCheck()
{
    if (t_depth++ == 0)
    {
        std::thread::id none{};
        const bool entered = g_owner.compare_exchange_strong(none, std::this_thread::get_id());
        assert(entered && "two threads inside the script VM at once");
        m_outermost = entered;
    }
}

CScriptThreadCheck::~CScriptThreadCheck()
{
    --t_depth;
    if (m_outermost)
        g_owner.store(std::thread::id{});
}

std::thread::id CScriptThreadCheck::GetOwner() { return g_owner.load(); }
