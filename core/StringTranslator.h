#pragma once

// Where String::Translate finds the translation table: the localisation
// table of the file system installs itself here at start-up (core cannot
// reach it), as the curve defaults do (curves/CurveDefaults.h).

class String;
class UniString;

class IStringTranslator
{
public:
    virtual ~IStringTranslator() = default;
    // The displayed text of key.
    virtual UniString Translate(const String& key) const = 0;
};

// Installs the translator (null: none, keys translate to themselves) and
// returns the one it replaces. Main thread, while nothing translates; the
// translator must outlive every translation that reads it.
const IStringTranslator* SetStringTranslator(const IStringTranslator* translator);
