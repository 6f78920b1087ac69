#include "script/ScriptSymbol.h"

namespace
{
constexpr const char* kNames[] = {
#define CORV_SCRIPT_SYMBOL(name) #name,
#include "script/ScriptSymbolList.inc"
#undef CORV_SCRIPT_SYMBOL
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kScriptSymbolCount);

CScriptSymbolTable* g_current = nullptr;
}

const char* GetScriptSymbolName(EScriptSymbol symbol) { return kNames[size_t(symbol)]; }

void CScriptSymbolTable::InitList()
{
    for (size_t i = 0; i < kScriptSymbolCount; ++i)
        m_handles[i] = CScriptObject::CreateString(kNames[i]);
}

void CScriptSymbolTable::Release()
{
    for (CScriptObject& handle : m_handles)
        handle.Reset();
}

CScriptSymbolTable* CScriptSymbolTable::GetCurrent() { return g_current; }
void CScriptSymbolTable::SetCurrent(CScriptSymbolTable* table) { g_current = table; }

const CScriptObject& GetScriptSymbol(EScriptSymbol symbol)
{
    static const CScriptObject kNull;
    return g_current ? g_current->Get(symbol) : kNull;
}
