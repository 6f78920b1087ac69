#pragma once

// Walks the key/value pairs of a table, array, class or instance. While open
// it holds two VM stack slots (the object and the position), so iterations
// and other stack use must nest: Begin, Next until false, End.

#include "script/ScriptObject.h"

class CScriptTableIterator
{
public:
    CScriptObject key;
    CScriptObject value;
    CScriptObject object;

    void Begin(const CScriptObject& iterated);
    // False at the end (key and value keep the last pair).
    bool Next();
    // Pops the two slots and drops every reference taken.
    void End();

private:
    bool m_open = false;
};
