#include "menus/KeyPlaceholders.h"

namespace
{
constexpr const char16_t* kPlaceholderTexts[] = {
#define CORV_KEY_PLACEHOLDER(id, text, command) text,
#include "menus/KeyPlaceholderList.inc"
#undef CORV_KEY_PLACEHOLDER
};

constexpr const char* kPlaceholderCommands[] = {
#define CORV_KEY_PLACEHOLDER(id, text, command) command,
#include "menus/KeyPlaceholderList.inc"
#undef CORV_KEY_PLACEHOLDER
};
static_assert(sizeof(kPlaceholderTexts) / sizeof(kPlaceholderTexts[0]) == uint32_t(EKeyPlaceholder::Count));
} // namespace

constinit TConstantGroup<EKeyPlaceholder, UniString, char16_t> KeyPlaceholders(kPlaceholderTexts);

const char* GetKeyPlaceholderCommand(EKeyPlaceholder id)
{
    return kPlaceholderCommands[uint32_t(id)];
}
