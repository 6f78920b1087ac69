/*
 * Keeps a run of bytes from the VM's memory hooks and moves one cursor through it. The
 * constructors, write and resize get storage through reserve, the only place that allocates. The
 * code keeps 0 <= m_pos <= m_size <= m_allocated <= kMaxSize, and the copies in read and write
 * rely on that order.
 */
#include "squirrel/stdlib/Blob.h"

#include <algorithm>
#include <cstring>

#include "squirrel.h"

namespace sqstd {

Blob::Blob(int64_t size) {
  // Callers of the C API treat a null payload as failure, so even an empty blob has storage.
  if (!reserve(std::max<int64_t>(size, 1))) {
    reserve(1);
    // Set after reserve(1), because a successful reserve clears the flag and would hide the
    // failure.
    m_tooBig = true;
    return;
  }
  m_size = std::max<int64_t>(size, 0);
}

Blob::Blob(const Blob &other) : Stream() {
  if (!reserve(std::max<int64_t>(other.m_allocated, 1))) {
    reserve(1);
    m_tooBig = true;
    return;
  }
  std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_size));
  m_size = other.m_size;
  m_pos = other.m_pos;
}

Blob::~Blob() {
  if (m_data) sq_vm_free(m_data, static_cast<SQUnsignedInteger>(m_allocated));
}

bool Blob::reserve(int64_t size) {
  if (size <= m_allocated) return true;
  if (size > kMaxSize) {
    m_tooBig = true;
    return false;
  }
  void *p = m_data ? sq_vm_realloc(m_data, static_cast<SQUnsignedInteger>(m_allocated), static_cast<SQUnsignedInteger>(size))
                   : sq_vm_malloc(static_cast<SQUnsignedInteger>(size));
  if (!p) {
    m_tooBig = true;
    return false;
  }
  m_data = static_cast<unsigned char *>(p);
  // Only the new tail is cleared: growing from 4 to 10 zeroes bytes 4 to 9 and keeps the first
  // four.
  std::memset(m_data + m_allocated, 0, static_cast<size_t>(size - m_allocated));
  m_allocated = size;
  m_tooBig = false;
  return true;
}

int64_t Blob::read(void *buffer, int64_t size) {
  if (size <= 0) return 0;
  int64_t n = std::min(size, m_size - m_pos);
  if (n <= 0) return 0;
  std::memcpy(buffer, m_data + m_pos, static_cast<size_t>(n));
  m_pos += n;
  return n;
}

int64_t Blob::write(const void *buffer, int64_t size) {
  if (size <= 0) return 0;
  // Compared by subtraction because m_pos + size could overflow for a huge size.
  if (size > kMaxSize - m_pos) {
    m_tooBig = true;
    return 0;
  }
  int64_t end = m_pos + size;
  // the bytes may be this blob's own (a blob written into itself): find
  // them again after the storage moves, and copy as overlapping
  const unsigned char *src = static_cast<const unsigned char *>(buffer);
  const bool own = m_data && src >= m_data && src < m_data + m_allocated;
  const int64_t ownAt = own ? src - m_data : 0;
  // Doubles unless more is needed: with 16 reserved, an end of 20 reserves 32 and an end of 50
  // reserves 50. On failure the position and length are still untouched.
  if (end > m_allocated && !reserve(std::max(end, std::min(m_allocated * 2, kMaxSize)))) return 0;
  if (own) src = m_data + ownAt;
  std::memmove(m_data + m_pos, src, static_cast<size_t>(size));
  m_pos = end;
  if (end > m_size) m_size = end;
  return size;
}

bool Blob::seek(int64_t offset, Origin origin) {
  int64_t base = origin == Origin::Begin ? 0 : origin == Origin::Current ? m_pos : m_size;
  if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset)) return false;
  int64_t target = base + offset;
  // The length itself is a valid target, so a write there appends. With length 10, -3 from the end
  // gives 7, while +1 fails.
  if (target < 0 || target > m_size) return false;
  m_pos = target;
  return true;
}

bool Blob::resize(int64_t size) {
  if (size < 0) return false;
  // Growing changes only the reserve; the length and position stay.
  if (size > m_allocated) return reserve(size);
  // shrinking: the bytes past the new size are gone for good
  std::memset(m_data + size, 0, static_cast<size_t>(m_allocated - size));
  if (m_size > size) m_size = size;
  if (m_pos > size) m_pos = size;
  return true;
}

void Blob::swap2() {
  for (int64_t i = 0; i + 1 < m_size; i += 2) std::swap(m_data[i], m_data[i + 1]);
}

void Blob::swap4() {
  for (int64_t i = 0; i + 3 < m_size; i += 4) {
    std::swap(m_data[i], m_data[i + 3]);
    std::swap(m_data[i + 1], m_data[i + 2]);
  }
}

}  // namespace sqstd
