#pragma once

// How the localisation loader opens its ".uni" files: the file system fills
// it (loose files, in-memory files or archive entries alike).

#include "core/IByteReader.h"
#include "core/String.h"

#include <memory>

class ILocalizationFiles
{
public:
    virtual ~ILocalizationFiles() = default;
    // Opens path (relative to the program's folder, "\" separators, for
    // example "data\localisation_unicode\Database_EN.uni") for reading from
    // its start. Null when it cannot be opened. The loader reads each file to
    // its end and releases it before opening the next.
    virtual std::unique_ptr<IByteReader> OpenRead(const String& path) const = 0;
};
