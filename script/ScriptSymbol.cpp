/*
 * Expands the symbol list into a name array and a linked list of static records, then fills or
 * empties a table's handles by walking that list. InitList and Release both link the records first
 * if needed, so neither depends on an earlier link step. GetScriptSymbol reads whichever table
 * SetCurrent stored last.
 */
#include "script/ScriptSymbol.h"

#include "script/ScriptSymbolRecords.h"

namespace
{
constexpr const char* kNames[] = {
#define CORV_SCRIPT_SYMBOL(id, text) text,
#include "script/ScriptSymbolList.inc"
#undef CORV_SCRIPT_SYMBOL
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kScriptSymbolCount);

CScriptSymbolTable* g_currentSymbols = nullptr;

SScriptSymbolRecord s_records[kScriptSymbolCount];
const SScriptSymbolRecord* s_head = nullptr;
}  // namespace

void LinkScriptSymbolRecords()
{
    if (s_head)
        return;
    for (size_t i = 0; i < kScriptSymbolCount; ++i)
    {
        // Each record goes in front of the previous one: record 0 keeps a null next, and record
        // 533 ends up as the head.
        s_records[i] = SScriptSymbolRecord{EScriptSymbol(i), kNames[i], s_head};
        s_head = &s_records[i];
    }
}

const SScriptSymbolRecord* GetScriptSymbolListHead() { return s_head; }

const char* GetScriptSymbolName(EScriptSymbol symbol) { return kNames[size_t(symbol)]; }

void CScriptSymbolTable::InitList()
{
    LinkScriptSymbolRecords();
    for (const SScriptSymbolRecord* record = s_head; record; record = record->next)
        m_handles[size_t(record->symbol)] = CScriptObject::CreateString(record->name);
}

void CScriptSymbolTable::Release()
{
    // The last declared goes first, as the list runs: the reverse of the
    // order the symbols were declared in.
    LinkScriptSymbolRecords();
    for (const SScriptSymbolRecord* record = s_head; record; record = record->next)
        m_handles[size_t(record->symbol)].Reset();
}

CScriptSymbolTable* CScriptSymbolTable::GetCurrent() { return g_currentSymbols; }
void CScriptSymbolTable::SetCurrent(CScriptSymbolTable* table) { g_currentSymbols = table; }

const CScriptObject& GetScriptSymbol(EScriptSymbol symbol)
{
    // The result is a reference, so the null fallback must outlive the call.
    static const CScriptObject kNull;
    return g_currentSymbols ? g_currentSymbols->Get(symbol) : kNull;
}
