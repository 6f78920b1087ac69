/*
 * Reads a small part of the Itanium C++ mangling in two passes. The first splits the symbol into
 * components that point into the mangled string, held in a fixed array on the stack; the second
 * joins them with "::" into the caller's buffer. The buffer is not touched until the first pass
 * has succeeded, which is what lets a caller fall back to the raw name after a refusal.
 */
#include "platform/crash/SymbolName.h"

#include "platform/crash/SafeText.h"

namespace crash
{
namespace
{

constexpr size_t MAX_COMPONENTS = 32;

struct Component
{
    const char* text;
    size_t length;
    bool destructor;
};

// A <source-name>: decimal length, then that many characters.
bool ReadSourceName(const char*& p, Component& out)
{
    if (*p < '1' || *p > '9')
        return false;
    size_t length = 0;
    while (*p >= '0' && *p <= '9')
        length = length * 10 + size_t(*p++ - '0');
    // Stops at the terminator, so a length that runs past the end of the symbol is refused.
    for (size_t i = 0; i < length; ++i)
    {
        if (p[i] == '\0')
            return false;
    }
    out = Component{p, length, false};
    p += length;
    return true;
}

bool IsAnonymousNamespace(const Component& c)
{
    // GCC and Clang spell an unnamed namespace this way: in _ZN12_GLOBAL__N_13fooEv the
    // 12-character component matches, and the result is (anonymous namespace)::foo.
    static const char PREFIX[] = "_GLOBAL__N";
    if (c.length < sizeof(PREFIX) - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof(PREFIX); ++i)
    {
        if (c.text[i] != PREFIX[i])
            return false;
    }
    return true;
}

} // namespace

bool DemangleQualifiedName(const char* mangled, char* out, size_t size)
{
    if (mangled == nullptr || mangled[0] != '_' || mangled[1] != 'Z')
        return false;
    const char* p = mangled + 2;
    Component components[MAX_COMPONENTS];
    size_t count = 0;
    if (*p == 'L')
        ++p;
    if (*p == 'N')
    {
        ++p;
        // Qualifiers of a member function, such as const, are passed over: _ZNK3foo3getEv gives
        // foo::get.
        while (*p == 'r' || *p == 'V' || *p == 'K' || *p == 'R' || *p == 'O')
            ++p;
        if (p[0] == 'S' && p[1] == 't')
        {
            components[count++] = Component{"std", 3, false};
            p += 2;
        }
        // A symbol cut short before its E also leaves the loop, since ReadSourceName refuses the
        // terminator.
        while (*p != 'E')
        {
            if (count == MAX_COMPONENTS)
                return false;
            if (*p == 'L')
                ++p;
            // Constructors and destructors carry no name of their own, so the component before
            // them is repeated: _ZN3foo3BarD1Ev holds Bar twice, the second marked, and gives
            // foo::Bar::~Bar.
            if ((p[0] == 'C' && p[1] >= '1' && p[1] <= '5') || (p[0] == 'D' && p[1] >= '0' && p[1] <= '5'))
            {
                if (count == 0)
                    return false;
                Component c = components[count - 1];
                c.destructor = p[0] == 'D';
                components[count++] = c;
                p += 2;
                if (*p == 'I' || *p == 'B')
                    return false;
                continue;
            }
            if (!ReadSourceName(p, components[count]))
                return false;
            ++count;
            // Template arguments and ABI tags are not read.
            if (*p == 'I' || *p == 'B')
                return false;
        }
    }
    else
    {
        // The parameter types after the name stay unread: _Z3fooi gives foo.
        if (!ReadSourceName(p, components[count]))
            return false;
        ++count;
        if (*p == 'I' || *p == 'B')
            return false;
    }
    if (count == 0)
        return false;

    CSafeText text(out, size);
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text.Append("::");
        if (components[i].destructor)
            text.AppendChar('~');
        if (IsAnonymousNamespace(components[i]))
            text.Append("(anonymous namespace)");
        else
            text.Append(components[i].text, components[i].length);
    }
    return true;
}

} // namespace crash
