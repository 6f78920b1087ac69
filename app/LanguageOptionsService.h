#pragma once
// Stands in for the option files until they exist: loading the options loads
// the English text database into a localisation table (the language every
// installation has). Variable change handlers and the sword option are left
// to the option files. Called on the Init thread.

#include "app/SystemServices.h"

class CLocalization;

class CLanguageOptionsService : public IOptionsService
{
public:
    // localisation: not owned, must outlive the service.
    explicit CLanguageOptionsService(CLocalization& localisation) : m_localisation(localisation) {}

    void LoadOptions(bool initial) override;

private:
    CLocalization& m_localisation;
};
