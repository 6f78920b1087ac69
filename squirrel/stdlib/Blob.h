#pragma once
// A growable byte buffer with a read/write position: the payload of the
// script class `blob`. Writing past the end grows the buffer; reading past it
// reads nothing. The position always lies within [0, size].

#include <cstdint>
#include <vector>

#include "squirrel/stdlib/Stream.h"

namespace sqstd {

class Blob : public Stream {
 public:
  // A zero-filled buffer of size bytes (negative sizes give an empty one).
  explicit Blob(int64_t size = 0);

  int64_t read(void *buffer, int64_t size) override;
  int64_t write(const void *buffer, int64_t size) override;
  bool flush() override { return true; }
  int64_t tell() override { return m_pos; }
  int64_t len() override { return static_cast<int64_t>(m_data.size()); }
  bool seek(int64_t offset, Origin origin) override;
  bool isValid() override { return true; }
  bool eos() override { return m_pos >= len(); }

  // Changes the size, zero-filling new bytes; the position moves back to the
  // new end when it lay past it. False for a negative size.
  bool resize(int64_t size);
  // Reverse the byte order of every whole 16-bit or 32-bit unit; a trailing
  // partial unit is left as it is.
  void swap2();
  void swap4();

  unsigned char *data() { return m_data.data(); }
  int64_t size() const { return static_cast<int64_t>(m_data.size()); }

 private:
  std::vector<unsigned char> m_data;
  int64_t m_pos = 0;
};

}  // namespace sqstd
