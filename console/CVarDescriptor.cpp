/*
 * Builds descriptors and turns their type, range and options into the text the console shows below
 * a variable's value.
 */
#include "console/CVarDescriptor.h"

#include <cstdio>

CVarDescriptor::CVarDescriptor(const UniString& description, int32_t type, float min, float max, float step)
    : description(description)
    , type(type)
    , min(min)
    , max(max)
    , step(step)
{
}

UniString CVarDescriptor::GetTypeDescription() const
{
    switch (type)
    {
    case CVT_TEXT:
        return UniString(u"text");
    case CVT_INT:
        return UniString(u"int");
    case CVT_FLOAT:
    {
        // The unset range (-1, -1) fails this test and gives plain "float". It differs from
        // HasRange: -1 to 5 prints as "float [-1,5]" although editors see no range there.
        if (!(max > min))
            return UniString(u"float");
        char text[128];
        std::snprintf(text, sizeof(text), "float [%g,%g]", double(min), double(max));
        return UniString(text);
    }
    case CVT_BOOL:
        return UniString(u"bool");
    case CVT_COLOR:
        return UniString(u"color");
    case CVT_COLOR_ALPHA:
        return UniString(u"color with alpha");
    case CVT_OPTIONS:
    {
        CUniStringBuffer text(u"options:");
        for (const CVarOption& option : options)
        {
            // Each option starts its own line, so an empty list leaves just "options:".
            text.Append(u"\n  \"");
            text.Append(option.first.GetText(), option.first.Length());
            text.Append(u"\" = \"");
            text.Append(option.second.GetText(), option.second.Length());
            text.Append(u"\"");
        }
        return UniString(text);
    }
    default:
        return UniString(u"unknown");
    }
}
