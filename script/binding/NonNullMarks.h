#pragma once

// Non-null marks: a binding may mark instance parameters that the engine
// function uses without a check. Bit n of the mark set stands for parameter
// n (0: the first script argument after the receiver). A marked parameter
// must be a live instance of its class (or of one derived from it): null,
// another class's instance or a stale keyed wrapper makes the dispatcher
// raise kInstanceTypeError without calling the function.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "script/binding/ClassType.h"

namespace SqPlus
{
namespace detail
{
template <class P>
bool MarkedArgumentLive(HSQUIRRELVM vm, SQInteger idx)
{
    using Bare = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;
    if constexpr ((std::is_pointer_v<P> || std::is_reference_v<P>) && std::is_class_v<Bare>)
        return GetInstance<Bare>(vm, idx) != nullptr;
    else
        return true;
}
}

// True when every marked parameter among P is live; parameters are read
// from firstIndex on (past the last argument counts as missing).
template <class... P>
bool MarkedArgumentsLive(HSQUIRRELVM vm, uint32_t marks, SQInteger firstIndex, SQInteger lastArgument)
{
    if (marks == 0)
        return true;
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return ((!(marks & (1u << I)) ||
                 (firstIndex + SQInteger(I) <= lastArgument &&
                  detail::MarkedArgumentLive<P>(vm, firstIndex + SQInteger(I)))) &&
                ...);
    }(std::index_sequence_for<P...>{});
}
}
