#pragma once

// How one row of the binding table becomes a binding: its target (what the
// row binds) and the dispatchers that carry it. Used by ScriptApi.cpp only.
//
// Targets:
//   Placeholder      until the owning subsystem binds its own: the right
//                    signature and dispatch (instance and mark checks), a
//                    neutral answer (0, false, null, a default value, an
//                    instance holding nothing) and the call counted.
//   Member<&C::F>    a member function of the engine class (virtual ones
//                    through the object, so its override runs).
//   Static<&F>       a plain function (class functions, forwards).
//   Field<&C::m>     a member variable of the engine record.
//   NullInstance, NullTest   the classes' own "Null" and "IsNull".
//
// Each engine target's C++ type is compared with the row's signature at
// compile time, by script kind (integer, float, bool, text, value, vector,
// quaternion, instance of a class or one derived from it, copy); an integer
// result also by width and signedness, so a row's declared result is what
// the script receives.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "script/api/ScriptApi.h"
#include "script/binding/ClassBinder.h"
#include "script/binding/Marshal.h"
#include "script/binding/NonNullMarks.h"

namespace ScriptApiTargets
{
struct Placeholder
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Placeholder;
};
struct NullInstance
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Generic;
};
struct NullTest
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Generic;
};
template <auto F>
struct Member
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Engine;
};
template <auto F>
struct Static
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Engine;
};
// A function of the binding layer on the engine object (an outlined
// method): F(T* object, arguments...), called as a method.
template <auto F>
struct Outlined
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Engine;
};
// A native that reads its own arguments, bound without argument check
// (constructors that count their arguments).
template <SQFUNCTION F>
struct Native
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Engine;
};
template <auto M>
struct Field
{
    static constexpr EScriptApiTarget kind = EScriptApiTarget::Engine;
};
}

namespace ScriptApiDetail
{
// ---- Signature comparison by script kind

enum class EKind
{
    Nothing,
    Bool,
    Integer,
    Float,
    Text,
    Value,
    Vector,
    Quat,
    Object,
    Copy,
    VM,
};

template <class T>
constexpr EKind KindOf()
{
    using B = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_void_v<B>)
        return EKind::Nothing;
    else if constexpr (std::is_same_v<B, bool>)
        return EKind::Bool;
    else if constexpr (std::is_integral_v<B> || std::is_enum_v<B>)
        return EKind::Integer;
    else if constexpr (std::is_floating_point_v<B>)
        return EKind::Float;
    else if constexpr (std::is_same_v<B, const char*> || std::is_same_v<B, char*>)
        return EKind::Text;
    else if constexpr (std::is_same_v<B, CScriptObject>)
        return EKind::Value;
    else if constexpr (std::is_same_v<B, HSQUIRRELVM>)
        return EKind::VM;
    else if constexpr (std::is_reference_v<T> && std::is_same_v<B, Vec3>)
        return EKind::Vector;
    else if constexpr (std::is_reference_v<T> && std::is_same_v<B, Quaternion>)
        return EKind::Quat;
    else if constexpr (std::is_pointer_v<B>)
        return EKind::Object;
    else
        return EKind::Copy;
}

// A declared type D is served by the target's type T: same kind, and for
// instances the declared class is the target's or derives from it.
template <class D, class T>
constexpr bool Serves()
{
    if constexpr (KindOf<D>() != KindOf<T>())
        return false;
    else if constexpr (KindOf<D>() == EKind::Object)
        return std::is_base_of_v<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<T>>>,
                                 std::remove_cv_t<std::remove_pointer_t<D>>>;
    else if constexpr (KindOf<D>() == EKind::Copy)
        return std::is_same_v<std::remove_cv_t<std::remove_reference_t<D>>,
                              std::remove_cv_t<std::remove_reference_t<T>>>;
    else
        return true;
}

// An integer's width and signedness (an enumeration's by its underlying
// type): what the script receives depends on both.
template <class T, bool = std::is_enum_v<T>>
struct IntegerOf
{
    using type = T;
};
template <class T>
struct IntegerOf<T, true>
{
    using type = std::underlying_type_t<T>;
};

// A declared result R is what the target's result T pushes: same kind, and
// for integers the same width and signedness (an unsigned 32-bit result
// reaches the script zero-extended, a signed one sign-extended).
template <class D, class T>
constexpr bool SameResult()
{
    if constexpr (KindOf<D>() != KindOf<T>())
        return false;
    else if constexpr (KindOf<D>() == EKind::Integer)
    {
        using DI = typename IntegerOf<std::remove_cv_t<std::remove_reference_t<D>>>::type;
        using TI = typename IntegerOf<std::remove_cv_t<std::remove_reference_t<T>>>::type;
        return sizeof(DI) == sizeof(TI) && std::is_signed_v<DI> == std::is_signed_v<TI>;
    }
    else
        return true;
}

template <class Declared, class Target>
struct SameSignature : std::false_type
{
};
template <class DR, class... DP, class TR, class... TP>
    requires(sizeof...(DP) == sizeof...(TP))
struct SameSignature<DR(DP...), TR(TP...)>
    : std::bool_constant<SameResult<DR, TR>() && (Serves<DP, TP>() && ...)>
{
};

template <class F>
struct FunctionOf;
template <class R, class... P>
struct FunctionOf<R (*)(P...)>
{
    using type = R(P...);
};
template <class C, class R, class... P>
struct FunctionOf<R (C::*)(P...)>
{
    using type = R(P...);
    using owner = C;
};
template <class C, class R, class... P>
struct FunctionOf<R (C::*)(P...) const>
{
    using type = R(P...);
    using owner = C;
};

using SqPlus::BindClosure;

// The script arguments end below the free variable.
inline SQInteger LastArgument(HSQUIRRELVM vm) { return sq_gettop(vm) - 1; }

template <class R>
R Neutral()
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<R, const char*>)
        return "";
    else
        return R{};
}

// ---- Dispatchers

// A placeholder: checks like a real binding, counts, answers neutrally.
template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks>
struct PlaceholderCall;
template <class T, EScriptApiKind Kind, class R, class... P, uint32_t Marks>
struct PlaceholderCall<T, Kind, R(P...), Marks>
{
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        uint32_t* calls = nullptr;
        if (!SqPlus::GetBoundPointer(vm, &calls))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        if constexpr (Kind == EScriptApiKind::Method)
            if (!SqPlus::GetInstance<T>(vm, 1))
                return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        if constexpr (Marks != 0)
            if (!SqPlus::MarkedArgumentsLive<P...>(vm, Marks, 2, LastArgument(vm)))
                return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        ++*calls;
        if constexpr (Kind == EScriptApiKind::Constructor)
        {
            // The record the class stands for, default-made and owned by
            // the instance, when the type can be made without arguments.
            if constexpr (std::is_default_constructible_v<T>)
            {
                sq_setinstanceup(vm, 1, new T());
                sq_setreleasehook(vm, 1, &SqPlus::ReleaseHook<T>);
            }
            return 0;
        }
        else if constexpr (std::is_void_v<R>)
            return 0;
        else
            return SqPlus::PushResult(vm, Neutral<R>());
    }
};

template <class T, class F, uint32_t Marks>
struct MemberCall;
template <class T, class F, uint32_t Marks>
    requires std::is_member_function_pointer_v<F>
struct MemberCall<T, F, Marks>
{
    template <class R, class... P>
    static bool MarksLive(R (*)(P...), HSQUIRRELVM vm)
    {
        if constexpr (Marks == 0)
            return true;
        else
            return SqPlus::MarkedArgumentsLive<P...>(vm, Marks, 2, LastArgument(vm));
    }
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        F function;
        T* object = SqPlus::GetInstance<T>(vm, 1);
        if (!object || !SqPlus::GetBoundPointer(vm, &function))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        if (!MarksLive(static_cast<typename FunctionOf<F>::type*>(nullptr), vm))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        return SqPlus::Call(*object, function, vm, 2);
    }
};

template <class F, uint32_t Marks>
struct StaticCall
{
    template <class R, class... P>
    static bool MarksLive(R (*)(P...), HSQUIRRELVM vm)
    {
        if constexpr (Marks == 0)
            return true;
        else
            return SqPlus::MarkedArgumentsLive<P...>(vm, Marks, 2, LastArgument(vm));
    }
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        F function;
        if (!SqPlus::GetBoundPointer(vm, &function))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        if (!MarksLive(function, vm))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        return SqPlus::Call(function, vm, 2);
    }
};

// A plain function known at compile time: no free variable to copy into
// the frame or read back (the script's arguments end at the top).
template <auto F, uint32_t Marks>
struct StaticFunctionCall
{
    template <class R, class... P>
    static bool MarksLive(R (*)(P...), HSQUIRRELVM vm)
    {
        if constexpr (Marks == 0)
            return true;
        else
            return SqPlus::MarkedArgumentsLive<P...>(vm, Marks, 2, sq_gettop(vm));
    }
    template <class R, class... P>
    static SQInteger Call(R (*)(P...), HSQUIRRELVM vm)
    {
        return SqPlus::CallWith<R, P...>([](auto&&... a) -> R { return F(std::forward<decltype(a)>(a)...); }, vm, 2,
                                         0);
    }
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        if (!MarksLive(F, vm))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        return Call(F, vm);
    }
};

template <class T, class F, uint32_t Marks>
struct OutlinedCall;
template <class T, class O, class R, class... P, uint32_t Marks>
struct OutlinedCall<T, R (*)(O*, P...), Marks>
{
    static SQInteger Dispatch(HSQUIRRELVM vm)
    {
        R (*function)(O*, P...) = nullptr;
        T* object = SqPlus::GetInstance<T>(vm, 1);
        if (!object || !SqPlus::GetBoundPointer(vm, &function))
            return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        if constexpr (Marks != 0)
            if (!SqPlus::MarkedArgumentsLive<P...>(vm, Marks, 2, LastArgument(vm)))
                return sq_throwerror(vm, SqPlus::kInstanceTypeError);
        return SqPlus::CallWith<R, P...>(
            [&](auto&&... a) -> R { return function(object, std::forward<decltype(a)>(a)...); }, vm, 2);
    }
};

template <class T>
T* NullOf()
{
    return nullptr;
}
template <class T>
bool IsNullOf(T* object)
{
    return object == nullptr;
}

// The offset of a data member in its class.
template <class T, class V>
size_t OffsetOf(V T::*member)
{
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return size_t(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}
}

// Binds one row: T the class's engine type, Signature the row's declared
// function type, Target one of ScriptApiTargets. calls: the row's call
// counter (placeholders count into it).
template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks, class Target>
struct ScriptApiRowBinder;

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::Placeholder>
{
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t* calls)
    {
        if constexpr (Kind == EScriptApiKind::Variable)
            return;  // a variable has no placeholder: its record binds it
        else
            ScriptApiDetail::BindClosure(classObject, name,
                                         &ScriptApiDetail::PlaceholderCall<T, Kind, Signature, Marks>::Dispatch,
                                         &calls, sizeof calls);
    }
};

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::NullInstance>
{
    static_assert(Kind == EScriptApiKind::ClassFunction);
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        auto function = &ScriptApiDetail::NullOf<T>;
        ScriptApiDetail::BindClosure(classObject, name,
                                     &ScriptApiDetail::StaticCall<decltype(function), 0>::Dispatch, &function,
                                     sizeof function);
    }
};

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::NullTest>
{
    static_assert(Kind == EScriptApiKind::ClassFunction);
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        auto function = &ScriptApiDetail::IsNullOf<T>;
        ScriptApiDetail::BindClosure(classObject, name,
                                     &ScriptApiDetail::StaticCall<decltype(function), 0>::Dispatch, &function,
                                     sizeof function);
    }
};

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks, auto F>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::Member<F>>
{
    static_assert(Kind == EScriptApiKind::Method, "a member function binds as a method");
    static_assert(std::is_base_of_v<typename ScriptApiDetail::FunctionOf<decltype(F)>::owner, T>,
                  "the member belongs to the class's engine type or a base of it");
    static_assert(ScriptApiDetail::SameSignature<Signature, typename ScriptApiDetail::FunctionOf<decltype(F)>::type>::value,
                  "the member's C++ type does not match the row's signature");
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        auto function = F;
        ScriptApiDetail::BindClosure(classObject, name,
                                     &ScriptApiDetail::MemberCall<T, decltype(function), Marks>::Dispatch,
                                     &function, sizeof function);
    }
};

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks, auto F>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::Static<F>>
{
    static_assert(Kind != EScriptApiKind::Variable);
    static_assert(ScriptApiDetail::SameSignature<Signature, typename ScriptApiDetail::FunctionOf<decltype(F)>::type>::value,
                  "the function's C++ type does not match the row's signature");
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        SqPlus::BindPlainClosure(classObject, name, &ScriptApiDetail::StaticFunctionCall<F, Marks>::Dispatch);
    }
};

template <class T, EScriptApiKind Kind, class R, class... P, uint32_t Marks, class O, class TR, class... TP,
          TR (*F)(O*, TP...)>
struct ScriptApiRowBinder<T, Kind, R(P...), Marks, ScriptApiTargets::Outlined<F>>
{
    static_assert(Kind == EScriptApiKind::Method, "an outlined method binds as a method");
    static_assert(std::is_base_of_v<O, T>, "an outlined method takes the class's engine object first");
    static_assert(ScriptApiDetail::SameSignature<R(P...), TR(TP...)>::value,
                  "the outlined method's C++ type does not match the row's signature");
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        auto function = F;
        ScriptApiDetail::BindClosure(classObject, name,
                                     &ScriptApiDetail::OutlinedCall<T, decltype(function), Marks>::Dispatch,
                                     &function, sizeof function);
    }
};

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks, SQFUNCTION F>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::Native<F>>
{
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        HSQUIRRELVM vm = SqPlus::CurrentVM;
        if (!vm || classObject.IsNull())
            return;
        const SQInteger top = sq_gettop(vm);
        classObject.Push();
        SqPlus::RegisterNativeFunction(F, name, "*");
        sq_settop(vm, top);
    }
};

template <class T, EScriptApiKind Kind, class Signature, uint32_t Marks, class C, class V, V C::*M>
struct ScriptApiRowBinder<T, Kind, Signature, Marks, ScriptApiTargets::Field<M>>
{
    static_assert(Kind == EScriptApiKind::Variable);
    static_assert(std::is_same_v<C, T>, "the field belongs to the class's engine type");
    static_assert(ScriptApiDetail::KindOf<V>() == ScriptApiDetail::KindOf<std::invoke_result_t<Signature*>>(),
                  "the field's type does not match the row's type");
    static void Bind(const CScriptObject& classObject, const char* name, uint32_t*)
    {
        SqPlus::BindVar<V>(classObject, SqPlus::ClassType<T>::Get(), ScriptApiDetail::OffsetOf(M), name);
    }
};
