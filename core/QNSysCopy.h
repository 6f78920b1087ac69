#pragma once
// Durable file copies, for files a user keeps (settings, saves): beside
// QNSys::FileCopy (core/QNSys.h), which puts the copy in place whole but
// leaves its reaching the disk to the system.

namespace QNSys
{
// As FileCopy with overwrite, and durable: the temporary reaches the disk
// before it is renamed over the target, and the folder's entry after, so a
// crash or power loss leaves either the old target or the new one whole.
// False when any step failed; the target is then as it was, unless only
// the folder's flush failed after the rename.
bool FileCopyFlushed(const char* source, const char* target);

// Test seam of FileCopyFlushed: when set, it is called once the temporary is
// complete and flushed, before the rename; false fails the copy there (the
// temporary is removed, the target untouched). Null: no seam.
typedef bool (*CopyCheckpoint)();
void SetFlushedCopyCheckpoint(CopyCheckpoint checkpoint);
} // namespace QNSys
