#pragma once

// Marshalling between script values and engine functions, generated from the
// C++ function's own type: one template family serves every plain function
// and every member function. A dispatcher (the native closure's function)
// takes the bound function out of the closure's one free variable (the top
// stack slot), fetches the arguments from stack index 2 on, calls the
// function and pushes its result.
//
// Parameters, by declared type: integers of any width take a script integer
// or float (truncated) cut to their width; float takes a number; bool takes
// a bool only; const char* a string (the VM's own text, valid during the
// call); CScriptObject any value; a pointer to a bound class an instance of
// its script class or of one derived from it (the tag is honoured); Vec3& and
// Quaternion& the value held by a "CPPVec" or "CPPQuat" instance (changes
// are seen by the script); HSQUIRRELVM the VM itself (the free variable is
// popped first). Every parameter starts zeroed: a fetch that fails (wrong
// kind, missing argument) passes 0, 0.0, false, "", null or a zeroed
// Vec3/Quaternion, and the function is still called. A function whose
// parameters are all numbers and bools reads them from a view of the
// native's frame at once (the same conversions and zeroed defaults).
//
// Results: nothing gives the script null; numbers and bools as themselves
// (unsigned zero-extended); a text as a string (null for a null pointer); CScriptObject as its value; a pointer to a bound
// class a new non-owning instance of that class's script class (a null
// pointer an instance holding nothing); a value of a bound class (Vec3,
// Quaternion, records) a new instance made by its script constructor holding
// a copy. A result that cannot be pushed is reported through PrintError and
// the script receives null.

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/binding/ClassType.h"
#include "script/binding/SqPlusCore.h"
#include "sqframe.h"

CORV_SCRIPT_CLASS_NAME(Vec3, "CPPVec");
CORV_SCRIPT_CLASS_NAME(Quaternion, "CPPQuat");

namespace SqPlus
{
constexpr const char* kPushInstanceError = "Push(): could not create INSTANCE (check registration name)";
constexpr const char* kPushCopyError = "Push(): could not create INSTANCE copy (check registration name)";

// Holds one fetched argument for the duration of a call.
template <class P, class Enable = void>
struct Arg;

template <class P>
struct Arg<P, std::enable_if_t<std::is_integral_v<P> && !std::is_same_v<P, bool>>>
{
    P value = 0;
    Arg(HSQUIRRELVM vm, SQInteger idx)
    {
        SQInteger v = 0;
        if (SQ_SUCCEEDED(sq_getinteger(vm, idx, &v)))
            value = static_cast<P>(v);
    }
    P Get() { return value; }
};

template <>
struct Arg<float>
{
    float value = 0.0f;
    Arg(HSQUIRRELVM vm, SQInteger idx) { sq_getfloat(vm, idx, &value); }
    float Get() { return value; }
};

template <>
struct Arg<bool>
{
    bool value = false;
    Arg(HSQUIRRELVM vm, SQInteger idx)
    {
        SQBool b = SQFalse;
        if (SQ_SUCCEEDED(sq_getbool(vm, idx, &b)))
            value = b != 0;
    }
    bool Get() { return value; }
};

template <>
struct Arg<const char*>
{
    const char* value = "";
    Arg(HSQUIRRELVM vm, SQInteger idx)
    {
        const SQChar* text = nullptr;
        if (SQ_SUCCEEDED(sq_getstring(vm, idx, &text)) && text)
            value = text;
    }
    const char* Get() { return value; }
};

template <>
struct Arg<CScriptObject>
{
    CScriptObject value;
    Arg(HSQUIRRELVM, SQInteger idx) { value.AttachToStackObject(idx); }
    // Each argument is passed once: a by-value parameter takes the handle
    // over instead of counting one more reference to it.
    CScriptObject&& Get() { return std::move(value); }
};
template <>
struct Arg<const CScriptObject&> : Arg<CScriptObject>
{
    using Arg<CScriptObject>::Arg;
};

template <class T>
struct Arg<T*, std::enable_if_t<std::is_class_v<T>>>
{
    T* value = nullptr;
    Arg(HSQUIRRELVM vm, SQInteger idx) : value(GetInstance<std::remove_cv_t<T>>(vm, idx)) {}
    T* Get() { return value; }
};

// References to values held by an instance (Vec3&, Quaternion&, records);
// a zeroed value of the argument's own when no instance is found.
template <class T>
struct Arg<T&, std::enable_if_t<std::is_class_v<T> && !std::is_same_v<std::remove_cv_t<T>, CScriptObject>>>
{
    std::remove_cv_t<T> fallback{};
    T* value;
    Arg(HSQUIRRELVM vm, SQInteger idx) : value(GetInstance<std::remove_cv_t<T>>(vm, idx)) {}
    T& Get() { return value ? *value : fallback; }
};

// Values of a bound class taken by value: a copy of the instance's value.
template <class T>
struct Arg<T, std::enable_if_t<std::is_class_v<T> && !std::is_same_v<T, CScriptObject>>>
{
    T value{};
    Arg(HSQUIRRELVM vm, SQInteger idx)
    {
        if (const T* held = GetInstance<T>(vm, idx))
            value = *held;
    }
    T& Get() { return value; }
};

template <>
struct Arg<HSQUIRRELVM>
{
    HSQUIRRELVM value;
    Arg(HSQUIRRELVM vm, SQInteger) : value(vm) {}
    HSQUIRRELVM Get() { return value; }
};

// Pushes a result; returns the native's result count (1).
template <class R>
SQInteger PushResult(HSQUIRRELVM vm, R&& result)
{
    using T = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_same_v<T, bool>)
        sq_pushbool(vm, result);
    else if constexpr (std::is_integral_v<T>)
        sq_pushinteger(vm, static_cast<SQInteger>(result));
    else if constexpr (std::is_floating_point_v<T>)
        sq_pushfloat(vm, static_cast<SQFloat>(result));
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
    {
        if (result)
            sq_pushstring(vm, result, -1);
        else
            sq_pushnull(vm);
    }
    else if constexpr (std::is_same_v<T, CScriptObject>)
    {
        const CScriptObject copy = result;
        copy.Push();
    }
    else if constexpr (std::is_pointer_v<T>)
    {
        using C = std::remove_cv_t<std::remove_pointer_t<T>>;
        // A keyed class gets the object's key (none: an instance holding
        // nothing), owned by the instance.
        void* held = const_cast<C*>(result);
        SQRELEASEHOOK hook = nullptr;
        if (ClassType<C>* record = ClassType<C>::Get(); record->IsKeyed() && held)
        {
            uint64_t key = 0;
            held = nullptr;
            if (record->GetKeys() && record->GetKeys()->KeyOf(result, key))
            {
                held = new SInstanceKey{key};
                hook = &ReleaseInstanceKey;
            }
        }
        if (!CreateNativeClassInstance(vm, ScriptClassName<C>::value, held, hook))
        {
            if (hook)
                ReleaseInstanceKey(held, 0);
            PrintError(kPushInstanceError);
            sq_pushnull(vm);
        }
    }
    else
    {
        // A value of a bound class: a new instance made by its constructor,
        // holding a copy.
        const T copy = result;
        const SQInteger top = sq_gettop(vm);
        T* stored = CreateClassInstance(vm, ScriptClassName<T>::value) ? GetInstance<T>(vm, -1) : nullptr;
        if (stored)
            *stored = copy;
        else
        {
            PrintError(kPushCopyError);
            sq_settop(vm, top);
            sq_pushnull(vm);
        }
    }
    return 1;
}

// A new instance of className (made by its constructor) holding a copy of
// value, left on the stack top; false (stack as before) when the class
// cannot be made or holds no Vec3. The caller reports the failure.
inline bool CreateValueInstance(HSQUIRRELVM vm, const char* className, const Vec3& value)
{
    const SQInteger top = sq_gettop(vm);
    Vec3* stored = CreateClassInstance(vm, className) ? GetInstance<Vec3>(vm, -1) : nullptr;
    if (!stored)
    {
        sq_settop(vm, top);
        return false;
    }
    *stored = value;
    return true;
}

// Number and bool parameters read straight from the native's frame (one
// call into the VM for all of them): the same conversions, and the same
// zeroed value for a missing argument or a value of another kind, as
// Arg<P>'s reads through the API.
template <class P>
constexpr bool kReadFromFrame = std::is_integral_v<P> || std::is_same_v<P, float>;

template <class P>
[[gnu::always_inline]] inline P FrameArgument(const SQObject* slots, SQInteger lastArgument, SQInteger index)
{
    if (index > lastArgument)
        return P{};
    const SQObject* slot = &slots[index - 1];
    if constexpr (std::is_same_v<P, bool>)
    {
        SQBool b = SQFalse;
        return SQ_SUCCEEDED(sq_objgetbool(slot, &b)) && b != 0;
    }
    else if constexpr (std::is_same_v<P, float>)
    {
        SQFloat f = 0.0f;
        return SQ_SUCCEEDED(sq_objgetfloat(slot, &f)) ? f : 0.0f;
    }
    else
    {
        // An integer (the usual case) read in place; anything else converted
        // by the shared reader.
        if (slot->_type == OT_INTEGER)
            return static_cast<P>(slot->_unVal.nInteger);
        SQInteger v = 0;
        return SQ_SUCCEEDED(sq_objgetinteger(slot, &v)) ? static_cast<P>(v) : P{0};
    }
}

// Calls function with the arguments fetched from firstIndex on; the
// closure's free variables (none or one, the bound pointer) are the top
// slots, above the script's arguments.
template <class R, class... P, class F>
SQInteger CallWith(F&& call, HSQUIRRELVM vm, SQInteger firstIndex, SQInteger freeVariables = 1)
{
    constexpr bool takesVM = (std::is_same_v<P, HSQUIRRELVM> || ...);
    if constexpr (sizeof...(P) == 0)
    {
        if constexpr (std::is_void_v<R>)
        {
            call();
            return 0;
        }
        else
            return PushResult(vm, call());
    }
    else if constexpr ((kReadFromFrame<P> && ...))
    {
        // Only numbers and bools: the frame view stays valid while they are
        // read (nothing is pushed before the call). The script's arguments
        // end below the free variables.
        const SQObject* slots = nullptr;
        SQInteger top = 0;
        sq_getframe(vm, &slots, &top);
        const SQInteger lastArgument = top - freeVariables;
        return [&]<size_t... I>(std::index_sequence<I...>) -> SQInteger {
            if constexpr (std::is_void_v<R>)
            {
                call(FrameArgument<P>(slots, lastArgument, firstIndex + SQInteger(I))...);
                return 0;
            }
            else
                return PushResult(vm, call(FrameArgument<P>(slots, lastArgument, firstIndex + SQInteger(I))...));
        }(std::index_sequence_for<P...>{});
    }
    if constexpr (takesVM)
        sq_pop(vm, freeVariables);
    // The script's arguments end below the free variables (gone once
    // popped). A missing one is fetched from past the stack top, which every
    // fetch refuses, so it arrives as the zeroed default; a free variable
    // itself would pass as a script value.
    const SQInteger top = sq_gettop(vm);
    const SQInteger lastArgument = top - (takesVM ? 0 : freeVariables);
    const SQInteger missing = top + 1;
    auto indexOf = [&](SQInteger position) {
        const SQInteger index = firstIndex + position;
        return index <= lastArgument ? index : missing;
    };
    return [&]<size_t... I>(std::index_sequence<I...>) -> SQInteger {
        std::tuple<Arg<P>...> args{Arg<P>(vm, indexOf(SQInteger(I)))...};
        if constexpr (std::is_void_v<R>)
        {
            call(std::get<I>(args).Get()...);
            return 0;
        }
        else
            return PushResult(vm, call(std::get<I>(args).Get()...));
    }(std::index_sequence_for<P...>{});
}

// A plain function.
template <class R, class... P>
SQInteger Call(R (*function)(P...), HSQUIRRELVM vm, SQInteger firstIndex)
{
    return CallWith<R, P...>(function, vm, firstIndex);
}

// A member function on object.
template <class Object, class C, class R, class... P>
SQInteger Call(Object& object, R (C::*function)(P...), HSQUIRRELVM vm, SQInteger firstIndex)
{
    return CallWith<R, P...>([&](auto&&... a) -> R { return (object.*function)(std::forward<decltype(a)>(a)...); },
                             vm, firstIndex);
}
template <class Object, class C, class R, class... P>
SQInteger Call(Object& object, R (C::*function)(P...) const, HSQUIRRELVM vm, SQInteger firstIndex)
{
    return CallWith<R, P...>([&](auto&&... a) -> R { return (object.*function)(std::forward<decltype(a)>(a)...); },
                             vm, firstIndex);
}

// The type tag of a closure's bound-pointer user data of size bytes (at
// most kMaxBoundPayload): one distinct address per size, so a single
// user-data read checks both the kind and the size of the free variable.
constexpr size_t kMaxBoundPayload = 32;
inline constexpr char kBoundPayloadTags[kMaxBoundPayload + 1] = {};
inline SQUserPointer BoundPayloadTag(size_t size)
{
    return size <= kMaxBoundPayload ? const_cast<char*>(&kBoundPayloadTags[size]) : nullptr;
}

// Reads the bound pointer from the free variable on the stack top; false
// when the top is no bound-pointer user data of the right size.
template <class Pointer>
bool GetBoundPointer(HSQUIRRELVM vm, Pointer* out)
{
    static_assert(sizeof(Pointer) <= kMaxBoundPayload);
    // read through the frame view: no index check beyond the count
    const SQObject* slots = nullptr;
    SQInteger top = 0;
    sq_getframe(vm, &slots, &top);
    SQUserPointer payload = nullptr;
    SQUserPointer tag = nullptr;
    if (top < 1 || SQ_FAILED(sq_objgetuserdata(&slots[top - 1], &payload, &tag)) ||
        tag != BoundPayloadTag(sizeof(Pointer)))
        return false;
    std::memcpy(out, payload, sizeof(Pointer));
    return true;
}

template <class Function>
struct DirectCallFunction
{
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        Function function;
        if (!GetBoundPointer(vm, &function))
            return sq_throwerror(vm, kInstanceTypeError);
        return Call(function, vm, 2);
    }
};

template <class T, class MemberFunction>
struct DirectCallInstanceMemberFunction
{
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        MemberFunction function;
        T* object = GetInstance<T>(vm, 1);
        if (!object || !GetBoundPointer(vm, &function))
            return sq_throwerror(vm, kInstanceTypeError);
        return Call(*object, function, vm, 2);
    }
};
}
