#pragma once
// A Stream over a file reached through a VM's file hooks (sqstdio.h): the
// payload of the script class `file`.

#include "sqstdio.h"
#include "squirrel/stdlib/Stream.h"

namespace sqstd {

class FileStream : public Stream {
 public:
  // Wraps an open handle; with own the handle is closed by close() or the
  // destructor. The hooks must outlive the stream.
  FileStream(const SQStdFileHooks *hooks, SQFILE handle, bool own);
  ~FileStream() override;
  FileStream(const FileStream &) = delete;
  FileStream &operator=(const FileStream &) = delete;

  int64_t read(void *buffer, int64_t size) override;
  int64_t write(const void *buffer, int64_t size) override;
  bool flush() override;
  int64_t tell() override;
  int64_t len() override;
  bool seek(int64_t offset, Origin origin) override;
  bool isValid() override { return m_handle != nullptr; }
  bool eos() override;

  // Closes an owned handle and drops it; the stream is invalid afterwards.
  void close();
  SQFILE handle() const { return m_handle; }

 private:
  const SQStdFileHooks *m_hooks;
  SQFILE m_handle;
  bool m_own;
};

// The file hooks of a VM: the host's table set with sqstd_setfilehooks, else
// the C runtime's.
const SQStdFileHooks *fileHooks(HSQUIRRELVM v);
const SQStdFileHooks *stdioFileHooks();

}  // namespace sqstd
