/*
 * Holds the one translator pointer that String::Translate reads on each call, without owning it;
 * with none installed, the key itself is turned into a UniString.
 */
#include "core/StringTranslator.h"

#include "core/String.h"
#include "core/UniString.h"

namespace
{
const IStringTranslator* g_translator = nullptr;
} // namespace

const IStringTranslator* SetStringTranslator(const IStringTranslator* translator)
{
    const IStringTranslator* previous = g_translator;
    g_translator = translator;
    return previous;
}

UniString String::Translate() const
{
    return g_translator != nullptr ? g_translator->Translate(*this) : UniString(*this);
}
