#include "script/binding/RecordViews.h"

namespace SqPlus
{
namespace
{
// Registry key of the view classes and the member key that holds a view's
// record: user pointers, which no script text can spell.
char kViewClassesKey;
char kRecordMemberKey;

// Pushes the view class of valueClassName on this VM, made on first use;
// false (stack as before) when the value class is not in the root table.
bool PushViewClass(HSQUIRRELVM vm, const char* valueClassName)
{
    const SQInteger top = sq_gettop(vm);
    // registry[key] is a table: value class name -> view class.
    sq_pushregistrytable(vm);
    sq_pushuserpointer(vm, &kViewClassesKey);
    if (SQ_FAILED(sq_rawget(vm, -2)))
    {
        sq_pushuserpointer(vm, &kViewClassesKey);
        sq_newtable(vm);
        sq_rawset(vm, -3);
        sq_pushuserpointer(vm, &kViewClassesKey);
        sq_rawget(vm, -2);
    }
    sq_pushstring(vm, valueClassName, -1);
    if (SQ_SUCCEEDED(sq_rawget(vm, -2)))
    {
        // Stack: registry, classes, view class.
        sq_remove(vm, -2);
        sq_remove(vm, -2);
        return true;
    }
    sq_pushroottable(vm);
    sq_pushstring(vm, valueClassName, -1);
    if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS || SQ_FAILED(sq_newclass(vm, SQTrue)))
    {
        sq_settop(vm, top);
        return false;
    }
    // Stack: registry, classes, root, view class. The record's member.
    sq_pushuserpointer(vm, &kRecordMemberKey);
    sq_pushnull(vm);
    sq_newslot(vm, -3, SQFalse);
    sq_remove(vm, -2);
    sq_pushstring(vm, valueClassName, -1);
    sq_push(vm, -2);
    sq_rawset(vm, -4);
    sq_remove(vm, -2);
    sq_remove(vm, -2);
    return true;
}
}

bool PushRecordView(HSQUIRRELVM vm, SQInteger ownerIndex, const char* valueClassName, void* value)
{
    if (!vm || !valueClassName || !value || sq_gettype(vm, ownerIndex) != OT_INSTANCE)
        return false;
    const SQInteger top = sq_gettop(vm);
    const SQInteger owner = ownerIndex < 0 ? top + 1 + ownerIndex : ownerIndex;
    if (!PushViewClass(vm, valueClassName) || SQ_FAILED(sq_createinstance(vm, -1)))
    {
        sq_settop(vm, top);
        return false;
    }
    sq_remove(vm, -2);
    // The value is the record's; the view frees nothing.
    sq_setinstanceup(vm, -1, value);
    sq_setreleasehook(vm, -1, nullptr);
    sq_pushuserpointer(vm, &kRecordMemberKey);
    sq_push(vm, owner);
    if (SQ_FAILED(sq_set(vm, -3)))
    {
        sq_settop(vm, top);
        return false;
    }
    return true;
}
}
