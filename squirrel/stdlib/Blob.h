#pragma once
// A byte buffer with a read/write position: the payload of the script class
// `blob`. Its storage comes from the VM's memory hooks. The length (what
// len() and reads see) and the reserved size are apart: writing past the end
// grows the length (and the storage, doubling); resize() sets the reserved
// size and cuts the length only when it shrinks below it. The position always
// lies within [0, length]. Growth past kMaxSize, or storage the hooks cannot
// give, fails and leaves the blob as it was (tooBig() tells).

#include <cstdint>

#include "squirrel/stdlib/Stream.h"

namespace sqstd {

class Blob : public Stream {
 public:
  static constexpr int64_t kMaxSize = int64_t(1) << 31;

  // A zero-filled blob of size bytes (negative sizes give an empty one);
  // check tooBig() when size comes from outside.
  explicit Blob(int64_t size = 0);
  Blob(const Blob &other);
  Blob &operator=(const Blob &) = delete;
  ~Blob() override;

  int64_t read(void *buffer, int64_t size) override;
  // Writes at the position, growing the length; 0 when the storage cannot grow.
  int64_t write(const void *buffer, int64_t size) override;
  bool flush() override { return true; }
  int64_t tell() override { return m_pos; }
  int64_t len() override { return m_size; }
  bool seek(int64_t offset, Origin origin) override;
  bool isValid() override { return true; }
  bool eos() override { return m_pos >= m_size; }
  const char *lastError() override { return m_tooBig ? "blob too big" : nullptr; }

  // Sets the reserved size (new bytes zero-filled); the length and the
  // position come down to it when it is smaller. False for a negative size or
  // when the storage cannot be had.
  bool resize(int64_t size);
  // Reverse the byte order of every whole 16-bit or 32-bit unit; a trailing
  // partial unit is left as it is.
  void swap2();
  void swap4();

  unsigned char *data() { return m_data; }
  int64_t size() const { return m_size; }
  // The last growth failed for want of memory or past kMaxSize.
  bool tooBig() const { return m_tooBig; }

 private:
  bool reserve(int64_t size);

  unsigned char *m_data = nullptr;
  int64_t m_size = 0;
  int64_t m_allocated = 0;
  int64_t m_pos = 0;
  bool m_tooBig = false;
};

}  // namespace sqstd
