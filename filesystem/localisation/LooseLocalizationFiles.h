#pragma once

// ILocalizationFiles over loose files below one folder, for start-up before
// the file system serves the localisation and for tools and tests.

#include "filesystem/localisation/ILocalizationFiles.h"

#include <string>

class CLooseLocalizationFiles : public ILocalizationFiles
{
public:
    // root: the folder engine paths are relative to (the program's folder).
    explicit CLooseLocalizationFiles(std::string root) : m_root(std::move(root)) {}

    // The file root + path with every "\" taken as "/"; null when it does not
    // open.
    std::unique_ptr<IByteReader> OpenRead(const String& path) const override;

private:
    std::string m_root;
};
