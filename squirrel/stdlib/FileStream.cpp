/*
 * Routes byte-stream operations through a table of file hooks and supplies a default table built
 * on the C runtime. A stream keeps the hooks pointer it was built with, while fileHooks looks up
 * the table that sqstd_setfilehooks put in the VM's registry and otherwise falls back to the C
 * one. Changing a VM's hooks therefore affects later lookups, not streams already built. Only the
 * sqstd_f* functions treat a handle as a FILE pointer.
 */
#include "squirrel/stdlib/FileStream.h"

#include <cstdio>
#include <cstring>

#include "squirrel/stdlib/Registration.h"

namespace sqstd {

FileStream::FileStream(const SQStdFileHooks *hooks, SQFILE handle, bool own)
    : m_hooks(hooks), m_handle(handle), m_own(own) {}

FileStream::~FileStream() { close(); }

// Clearing the handle makes a second call, including the one from the destructor, do nothing. A
// handle that is not owned is dropped without being closed.
void FileStream::close() {
  if (m_handle && m_own) m_hooks->close(m_handle);
  m_handle = nullptr;
}

int64_t FileStream::read(void *buffer, int64_t size) {
  if (!m_handle || size <= 0) return 0;
  // With an item size of 1 the hook's count is a byte count. A negative result is reported as 0,
  // so failure and end of file look alike to the caller.
  SQInteger n = m_hooks->read(buffer, 1, size, m_handle);
  return n > 0 ? n : 0;
}

int64_t FileStream::write(const void *buffer, int64_t size) {
  if (!m_handle || size <= 0) return 0;
  SQInteger n = m_hooks->write(const_cast<void *>(buffer), 1, size, m_handle);
  return n > 0 ? n : 0;
}

bool FileStream::flush() { return m_handle && m_hooks->flush(m_handle) == 0; }

int64_t FileStream::tell() { return m_handle ? m_hooks->tell(m_handle) : -1; }

// Finds the size by moving: at position 4 of a 10-byte file it seeks to the end, reads 10 and
// seeks back to 4. The old position has to be taken first or it would be lost.
int64_t FileStream::len() {
  if (!m_handle) return -1;
  SQInteger here = m_hooks->tell(m_handle);
  if (here < 0 || m_hooks->seek(m_handle, 0, SQ_SEEK_END) != 0) return -1;
  SQInteger size = m_hooks->tell(m_handle);
  m_hooks->seek(m_handle, here, SQ_SEEK_SET);
  return size;
}

bool FileStream::seek(int64_t offset, Origin origin) {
  if (!m_handle) return false;
  SQInteger o = origin == Origin::Begin ? SQ_SEEK_SET : origin == Origin::Current ? SQ_SEEK_CUR : SQ_SEEK_END;
  return m_hooks->seek(m_handle, offset, o) == 0;
}

bool FileStream::eos() { return !m_handle || m_hooks->eof(m_handle) != 0; }

namespace {

constexpr const SQChar *kHooksKey = "std_filehooks";

SQInteger stdioRemove(const SQChar *path) { return std::remove(path); }

const SQStdFileHooks kStdioHooks = {sqstd_fopen,  sqstd_fread,  sqstd_fwrite, sqstd_fseek, sqstd_ftell,
                                    sqstd_fflush, sqstd_fclose, sqstd_feof,   stdioRemove};

}  // namespace

const SQStdFileHooks *stdioFileHooks() { return &kStdioHooks; }

const SQStdFileHooks *fileHooks(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  const SQStdFileHooks *hooks = &kStdioHooks;
  if (getRegistryValue(v, kHooksKey)) {
    SQUserPointer p = nullptr;
    // A null pointer leaves the C table in place, so setting null hooks brings the default back.
    if (SQ_SUCCEEDED(sq_getuserpointer(v, -1, &p)) && p) hooks = static_cast<const SQStdFileHooks *>(p);
  }
  sq_settop(v, top);
  return hooks;
}

}  // namespace sqstd

// Stores just the pointer, so the table must stay alive as long as the VM or a stream made with it
// can use it.
extern "C" void sqstd_setfilehooks(HSQUIRRELVM v, const SQStdFileHooks *hooks) {
  SQInteger top = sq_gettop(v);
  sq_pushregistrytable(v);
  sq_pushstring(v, sqstd::kHooksKey, -1);
  sq_pushuserpointer(v, const_cast<SQStdFileHooks *>(hooks));
  sq_newslot(v, -3, SQFalse);
  sq_settop(v, top);
}

// The empty mode needs its own test because strchr also finds the terminating NUL.
extern "C" SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode) {
  // Only the portable C modes: anything else is undefined behaviour in fopen.
  if (!path || !mode || !std::strchr("rwa", mode[0]) || mode[0] == '\0') return nullptr;
  for (const SQChar *m = mode + 1; *m; ++m) {
    if (!std::strchr("+bt", *m)) return nullptr;
  }
  return std::fopen(path, mode);
}

// The result is in bytes but counts whole items: 10 bytes available with size 4 and count 5 give 2
// items, so 8.
extern "C" SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
  if (size <= 0 || count <= 0) return 0;
  return static_cast<SQInteger>(std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count),
                                           static_cast<FILE *>(file)) * static_cast<size_t>(size));
}

extern "C" SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
  if (size <= 0 || count <= 0) return 0;
  return static_cast<SQInteger>(std::fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count),
                                            static_cast<FILE *>(file)) * static_cast<size_t>(size));
}

extern "C" SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin) {
  int whence = origin == SQ_SEEK_SET ? SEEK_SET : origin == SQ_SEEK_CUR ? SEEK_CUR : origin == SQ_SEEK_END ? SEEK_END : -1;
  if (whence < 0) return -1;
  return std::fseek(static_cast<FILE *>(file), static_cast<long>(offset), whence);
}

extern "C" SQInteger sqstd_ftell(SQFILE file) { return std::ftell(static_cast<FILE *>(file)); }

extern "C" SQInteger sqstd_fflush(SQFILE file) { return std::fflush(static_cast<FILE *>(file)); }

extern "C" SQInteger sqstd_fclose(SQFILE file) { return std::fclose(static_cast<FILE *>(file)); }

extern "C" SQInteger sqstd_feof(SQFILE file) {
  // The C end-of-file flag is only set by a read that failed; compare the
  // position with the size so that eos() is true right at the end.
  FILE *f = static_cast<FILE *>(file);
  long here = std::ftell(f);
  // A stream that cannot be positioned, such as a pipe, falls back to the C flag.
  if (here < 0) return std::feof(f);
  if (std::fseek(f, 0, SEEK_END) != 0) return std::feof(f);
  long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return here >= end ? 1 : 0;
}
