// Compiled (never linked) by the tests script_record_needs_a_name and
// script_record_with_a_name: a unit naming the type record of a type whose
// script class name it does not see must not compile, so no unit can make a
// nameless copy of a record that other units make with the name.
#include "script/binding/ClassType.h"

struct SNameless
{
};

#ifdef NAME_DECLARED
CORV_SCRIPT_CLASS_NAME(SNameless, "Nameless");
#endif

SqPlus::ClassTypeBase* Record()
{
    return SqPlus::ClassType<SNameless>::Get();
}
