/*
 * Builds console variable descriptors from 8-bit texts, converting each to UniString on the way.
 * Plain descriptors get a type, a range and a step, while the two option builders fill a list of
 * value and label pairs. The order in which pairs are appended is the order of the options in the
 * descriptor.
 */
#include "console/definitions/DescriptorBuilders.h"

#include <cstdio>

CVarDescriptor MakeDescriptor(const char* description, int32_t type, float min, float max, float step)
{
    return CVarDescriptor(UniString(description), type, min, max, step);
}

CVarDescriptor MakeOptionsDescriptor(const char* description, const String& value1, const String& text1,
                                     const String& value2, const String& text2, const String& value3,
                                     const String& text3, const String& value4, const String& text4,
                                     const String& value5, const String& text5, const String& value6,
                                     const String& text6)
{
    CVarDescriptor descriptor(UniString(description), CVT_OPTIONS);
    descriptor.options.PushBack(CVarOption(UniString(value1), UniString(text1)));
    descriptor.options.PushBack(CVarOption(UniString(value2), UniString(text2)));
    // Pointers, so the strings are not copied just to be tested. A pair is dropped only when both
    // halves are empty; a label with an empty value still becomes an option.
    const String* optional[4][2] = {{&value3, &text3}, {&value4, &text4}, {&value5, &text5}, {&value6, &text6}};
    for (const auto& pair : optional)
        if (!pair[0]->IsEmpty() || !pair[1]->IsEmpty())
            descriptor.options.PushBack(CVarOption(UniString(*pair[0]), UniString(*pair[1])));
    return descriptor;
}

CVarDescriptor MakeDebugViewDescriptor()
{
    CVarDescriptor descriptor(UniString("Debug view"), CVT_OPTIONS);
    // Reads DebugViewNames, which must be constructed before this runs. The value of each option
    // is its index as text, so reordering the names changes what a stored number selects.
    for (int32_t i = 0; i < DebugViewCount; ++i)
    {
        char value[16];
        std::snprintf(value, sizeof(value), "%u", unsigned(i));
        descriptor.options.PushBack(CVarOption(UniString(value), UniString(DebugViewNames[i])));
    }
    return descriptor;
}
