#pragma once

// Script symbols: the fixed names by which engine code looks script members
// up and calls script functions. Each symbol's handle holds one interned VM
// string, made once when the VM starts, so a lookup by symbol interns nothing
// and allocates nothing. Before the symbols are made every handle is null
// (a lookup by a null key finds nothing).
//
// The handles belong to a CScriptSymbolTable that the script host owns for
// the life of its VM; GetScriptSymbol reaches the one of the running host.

#include <cstddef>
#include <cstdint>

#include "script/ScriptObject.h"

enum class EScriptSymbol : uint16_t
{
#define CORV_SCRIPT_SYMBOL(id, text) id,
#include "script/ScriptSymbolList.inc"
#undef CORV_SCRIPT_SYMBOL
    Count
};

constexpr size_t kScriptSymbolCount = 534;
static_assert(size_t(EScriptSymbol::Count) == kScriptSymbolCount, "the symbol list has 534 names");

// The name of a symbol, as declared.
const char* GetScriptSymbolName(EScriptSymbol symbol);

class CScriptSymbolTable
{
public:
    CScriptSymbolTable() = default;
    // Drops every string, the last declared first; the VM must still be
    // open when they were made.
    ~CScriptSymbolTable() = default;
    CScriptSymbolTable(const CScriptSymbolTable&) = delete;
    CScriptSymbolTable& operator=(const CScriptSymbolTable&) = delete;

    // Makes every handle the interned string of its name (on SqPlus::CurrentVM).
    void InitList();
    // Drops every string (before the VM closes), from the last symbol
    // declared back to the first.
    void Release();
    const CScriptObject& Get(EScriptSymbol symbol) const { return m_handles[size_t(symbol)]; }

    // The table of the running host; null when no host has made one.
    static CScriptSymbolTable* GetCurrent();
    static void SetCurrent(CScriptSymbolTable* table);

private:
    CScriptObject m_handles[kScriptSymbolCount];
};

// The symbol's handle, for use as a key; a null handle when no table exists.
const CScriptObject& GetScriptSymbol(EScriptSymbol symbol);
