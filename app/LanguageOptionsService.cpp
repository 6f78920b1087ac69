#include "app/LanguageOptionsService.h"

#include "filesystem/localisation/Localization.h"

void CLanguageOptionsService::LoadOptions(bool initial)
{
    // A missing file set leaves the table empty; the table reports it.
    m_localisation.Load(String("Database_EN"));
}
