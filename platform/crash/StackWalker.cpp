/*
 * Walks the calling thread's stack with libbacktrace and turns single addresses into names and
 * source lines. Init creates the state that Capture and Symbolize share; without it Capture stores
 * nothing and Symbolize leaves a blank record. libbacktrace reports through the callbacks below,
 * which get their target struct back out of the void pointer. Errors during a walk or look-up are
 * dropped, so a failure shows only as fewer frames or unset fields.
 */
#include "platform/crash/StackWalker.h"

#include "platform/crash/SafeText.h"
#include "platform/crash/SymbolName.h"

#include <backtrace.h>

namespace crash
{
namespace
{

struct InitError
{
    char* text;
    size_t size;
};

void OnInitError(void* data, const char* message, int errnum)
{
    auto* e = static_cast<InitError*>(data);
    if (e->text == nullptr || e->size == 0)
        return;
    CSafeText out(e->text, e->size);
    out.Append(message);
    if (errnum > 0)
        out.Append(" (").AppendInt(errnum).Append(")");
}

void IgnoreError(void*, const char*, int) {}

constexpr uint32_t WALK_LIMIT = 256;

struct Walk
{
    uint64_t pcs[WALK_LIMIT];
    uint32_t count = 0;
};

// A non-zero return makes backtrace_simple stop, so a full array ends the walk instead of being
// overrun.
int OnFrame(void* data, uintptr_t pc)
{
    auto* walk = static_cast<Walk*>(data);
    // The outermost frame reads as 0 or all ones: the walk has ended.
    if (walk->count >= WALK_LIMIT || pc == 0 || pc == ~uintptr_t(0) || pc + 1 == 0)
        return 1;
    walk->pcs[walk->count++] = uint64_t(pc);
    return 0;
}

int OnLine(void* data, uintptr_t, const char* filename, int lineno, const char*)
{
    auto* symbol = static_cast<SSymbol*>(data);
    // For inlined code libbacktrace reports the innermost function first, then its callers; the
    // first entry with a file name is kept.
    if (symbol->hasLine || filename == nullptr)
        return 0;
    CSafeText(symbol->file, SSymbol::TEXT_SIZE).Append(filename);
    symbol->line = lineno;
    symbol->hasLine = true;
    return 0;
}

void OnSymbol(void* data, uintptr_t pc, const char* name, uintptr_t value, uintptr_t)
{
    auto* symbol = static_cast<SSymbol*>(data);
    if (name == nullptr)
        return;
    if (!DemangleQualifiedName(name, symbol->function, SSymbol::TEXT_SIZE))
        CSafeText(symbol->function, SSymbol::TEXT_SIZE).Append(name);
    // With pc 0x1010 in a symbol that starts at 0x1000 this is 0x10.
    symbol->displacement = uint64_t(pc - value);
    symbol->hasFunction = true;
}

} // namespace

bool CStackWalker::Init(char* errorText, size_t errorSize)
{
    if (m_state != nullptr)
        return true;
    InitError error{errorText, errorSize};
    if (errorText != nullptr && errorSize > 0)
        errorText[0] = '\0';
    m_state = backtrace_create_state(nullptr, 1, &OnInitError, &error);
    return m_state != nullptr;
}

uint32_t CStackWalker::Capture(uint32_t skip, uint64_t* out, uint32_t capacity, uint64_t startPc,
                               uint32_t maxFrames) const
{
    if (capacity == 0)
        return 0;
    // Ends the list before the state is checked, so a caller reading up to the 0 finds an empty
    // list even without Init.
    out[0] = 0;
    if (m_state == nullptr)
        return 0;
    Walk walk;
    backtrace_simple(m_state, 0, &OnFrame, &IgnoreError, &walk);
    uint32_t first = 0;
    if (startPc != 0)
    {
        for (uint32_t i = 0; i < walk.count; ++i)
        {
            // libbacktrace reports a return address minus one, so that it falls inside the call,
            // but an interrupted frame's address as it is; startPc may match either form.
            if (walk.pcs[i] == startPc || walk.pcs[i] + 1 == startPc)
            {
                first = i;
                break;
            }
        }
    }
    uint32_t stored = 0;
    // Skipped frames count towards maxFrames: skip 2 with maxFrames 5 stores at most 3.
    for (uint32_t i = first, step = 0; i < walk.count && step < maxFrames; ++i, ++step)
    {
        if (step < skip)
            continue;
        if (stored + 1 >= capacity)
            break;
        out[stored++] = walk.pcs[i];
    }
    out[stored] = 0;
    return stored;
}

void CStackWalker::Symbolize(uint64_t pc, SSymbol& symbol) const
{
    symbol.hasFunction = false;
    symbol.hasLine = false;
    symbol.function[0] = '\0';
    symbol.file[0] = '\0';
    symbol.line = 0;
    symbol.displacement = 0;
    if (m_state == nullptr)
        return;
    backtrace_pcinfo(m_state, uintptr_t(pc), &OnLine, &IgnoreError, &symbol);
    backtrace_syminfo(m_state, uintptr_t(pc), &OnSymbol, &IgnoreError, &symbol);
}

} // namespace crash
