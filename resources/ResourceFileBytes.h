#pragma once
// A resource's file read in one piece through the resource services' file
// system, for the loaders that parse a whole file at once.

#include "core/DynArray.h"
#include "core/String.h"
#include "filesystem/FileSystem.h"
#include "resources/ResourceServices.h"

#include <cstdint>

// The file at path with the terminating zero the file system adds; false
// without a file system, when it cannot read the file, or when nothing was
// read.
inline bool ReadResourceFileBytes(const String& path, TDynArray<uint8_t>& bytes)
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    return fileSystem && fileSystem->ReadFileToArray(path, bytes) && bytes.Count() > 0;
}
