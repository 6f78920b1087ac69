#include "squirrel/stdlib/Blob.h"

#include <algorithm>
#include <cstring>

namespace sqstd {

Blob::Blob(int64_t size) : m_data(static_cast<size_t>(std::max<int64_t>(size, 0)), 0) {
  // Callers of the C API treat a null payload as failure, so even an empty blob has storage.
  m_data.reserve(1);
}

int64_t Blob::read(void *buffer, int64_t size) {
  if (size <= 0) return 0;
  int64_t n = std::min(size, len() - m_pos);
  if (n <= 0) return 0;
  std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(n));
  m_pos += n;
  return n;
}

int64_t Blob::write(const void *buffer, int64_t size) {
  if (size <= 0) return 0;
  if (m_pos + size > len()) m_data.resize(static_cast<size_t>(m_pos + size));
  std::memcpy(m_data.data() + m_pos, buffer, static_cast<size_t>(size));
  m_pos += size;
  return size;
}

bool Blob::seek(int64_t offset, Origin origin) {
  int64_t base = origin == Origin::Begin ? 0 : origin == Origin::Current ? m_pos : len();
  int64_t target = base + offset;
  if (target < 0 || target > len()) return false;
  m_pos = target;
  return true;
}

bool Blob::resize(int64_t size) {
  if (size < 0) return false;
  m_data.resize(static_cast<size_t>(size), 0);
  if (m_pos > size) m_pos = size;
  return true;
}

void Blob::swap2() {
  for (size_t i = 0; i + 1 < m_data.size(); i += 2) std::swap(m_data[i], m_data[i + 1]);
}

void Blob::swap4() {
  for (size_t i = 0; i + 3 < m_data.size(); i += 4) {
    std::swap(m_data[i], m_data[i + 3]);
    std::swap(m_data[i + 1], m_data[i + 2]);
  }
}

}  // namespace sqstd
