/*
 * Holds the VM pointer and the thread check: the outermost check on a thread claims g_owner,
 * nested ones only raise t_depth, and the outermost destructor gives the claim back.
 */
#include "script/ScriptVM.h"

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
    if (t_depth == 0)
    {
        std::thread::id none{};
        if (!g_owner.compare_exchange_strong(none, std::this_thread::get_id()))
        {
            m_refused = true;
            return;
        }
        m_outermost = true;
    }
    ++t_depth;
}

CScriptThreadCheck::~CScriptThreadCheck()
{
    // A refused check never raised t_depth, so it must not lower it.
    if (m_refused)
        return;
    --t_depth;
    if (m_outermost)
        g_owner.store(std::thread::id{});
}

std::thread::id CScriptThreadCheck::GetOwner() { return g_owner.load(); }
