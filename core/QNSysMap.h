#pragma once
// Read-only file mappings, for large files read in parts: beside the reads of
// core/QNSys.h, a mapped file costs memory only for the pages touched, and
// clean pages can be dropped again under memory pressure.

#include "core/QNSys.h"

#include <cstdint>

namespace QNSys
{
// Maps the whole of an open file (a handle of FileOpen) read-only. Returns
// nullptr (size 0) for an invalid handle, a folder, an empty file or one of
// 4 GiB and more. The view needs no open handle, and stays valid after the
// file is renamed over or deleted; a file shortened in place while mapped is
// not supported (its lost pages cannot be read).
const void* FileMapRead(Handle file, uint32_t& size);
// Releases a view of FileMapRead (nullptr is ignored).
void FileUnmap(const void* view, uint32_t size);
} // namespace QNSys
