/*
 * Builds script tables and classes from static lists and ties native objects to script instances.
 * A table or class is put together on the VM stack, above the root table and its own name, and
 * only a final new slot stores it in the root table. A failure before that resets the stack to its
 * starting height, which drops the half-built object.
 */
#include "script/binding/SqPlusTables.h"

namespace SqPlus
{
namespace
{
// Stores every function of the list in the table or class on the stack top
// (left there). False at the first check the VM refuses.
bool RegisterFunctions(HSQUIRRELVM vm, const ScriptFunctionEntry* functions)
{
    // A null list counts as an empty one, so a table may leave out its functions.
    for (const ScriptFunctionEntry* entry = functions; entry && entry->name; ++entry)
    {
        sq_pushstring(vm, entry->name, -1);
        sq_newclosure(vm, entry->function, 0);
        // The check applies to the closure on the stack top. On refusal the name and closure are
        // left there for the caller's sq_settop to remove.
        if (SQ_FAILED(sq_setparamscheck(vm, entry->paramCount, entry->typeMask)))
            return false;
        sq_setnativeclosurename(vm, -1, entry->name);
        sq_newslot(vm, -3, SQFalse);
    }
    return true;
}

bool RegisterConstants(HSQUIRRELVM vm, const ScriptConstantEntry* constants)
{
    for (const ScriptConstantEntry* entry = constants; entry && entry->name; ++entry)
    {
        // The kind is checked before anything is pushed, so an entry of another kind adds nothing
        // to the stack.
        switch (entry->type)
        {
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_STRING: break;
        default: return false;
        }
        sq_pushstring(vm, entry->name, -1);
        if (entry->type == OT_INTEGER)
            sq_pushinteger(vm, entry->integer);
        else if (entry->type == OT_FLOAT)
            sq_pushfloat(vm, entry->real);
        else
            sq_pushstring(vm, entry->text ? entry->text : "", -1);
        sq_newslot(vm, -3, SQFalse);
    }
    return true;
}
}

bool RegisterTable(HSQUIRRELVM vm, const ScriptTableDescription& description)
{
    if (!vm || !description.name)
        return false;
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, description.name, -1);
    sq_newtable(vm);
    if (!RegisterFunctions(vm, description.functions) || !RegisterConstants(vm, description.constants))
    {
        sq_settop(vm, top);
        return false;
    }
    if (description.delegateFunctions)
    {
        sq_newtable(vm);
        // The stack is now root, name, table, delegate. sq_setdelegate pops the delegate, so the
        // table is back on top, right above its name, for the new slot below.
        if (!RegisterFunctions(vm, description.delegateFunctions) || SQ_FAILED(sq_setdelegate(vm, -2)))
        {
            sq_settop(vm, top);
            return false;
        }
    }
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, top);
    return true;
}

bool RegisterClassFromTable(HSQUIRRELVM vm, ScriptClassDescription& description)
{
    const char* name = description.GetScriptName();
    if (!vm || !name)
        return false;
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    if (description.baseName)
    {
        // With root, name and base name on the stack, the root table is at -3. The class found
        // replaces the base name, and sq_newclass then consumes it.
        sq_pushstring(vm, description.baseName, -1);
        if (SQ_FAILED(sq_get(vm, -3)))
        {
            sq_settop(vm, top);
            return false;
        }
    }
    if (SQ_FAILED(sq_newclass(vm, description.baseName ? SQTrue : SQFalse)))
    {
        sq_settop(vm, top);
        return false;
    }
    sq_settypetag(vm, -1, description.GetTypeTag());
    if (!RegisterFunctions(vm, description.functions))
    {
        sq_settop(vm, top);
        return false;
    }
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, top);
    return true;
}

namespace Detail
{
SQInteger AttachToThis(SQUserPointer native, SQRELEASEHOOK hook)
{
    HSQUIRRELVM vm = CurrentVM;
    if (!vm)
        return SQ_ERROR;
    // Checked before anything is set, so after an error the instance has no claim on native and
    // the caller still has to free it.
    if (sq_gettop(vm) < 1 || sq_gettype(vm, 1) != OT_INSTANCE)
        return sq_throwerror(vm, "AttachNativeToThis: 'this' is no instance");
    sq_setinstanceup(vm, 1, native);
    sq_setreleasehook(vm, 1, hook);
    return 0;
}
}
}
