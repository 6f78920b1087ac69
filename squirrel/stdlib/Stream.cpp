/*
 * Moves single numbers between memory and any stream, on top of the virtual read and write. A type
 * letter selects width and kind through numberKind, and the same letter then selects the
 * conversion in readNumber or writeNumber. The three switches must therefore agree: a letter added
 * to one needs a case in the others.
 */
#include "squirrel/stdlib/Stream.h"

#include <cstring>

namespace sqstd {

Stream::NumberKind Stream::numberKind(int type, int *size) {
  switch (type) {
    case 'l': *size = 8; return NumberKind::Integer;
    case 'i': *size = 4; return NumberKind::Integer;
    case 's':
    case 'w': *size = 2; return NumberKind::Integer;
    case 'c':
    case 'b': *size = 1; return NumberKind::Integer;
    case 'f': *size = 4; return NumberKind::Float;
    case 'd': *size = 8; return NumberKind::Float;
    default: *size = 0; return NumberKind::Invalid;
  }
}

bool Stream::readNumber(int type, int64_t *integer, double *real, NumberKind *kind) {
  int size = 0;
  *kind = numberKind(type, &size);
  if (*kind == NumberKind::Invalid) return false;
  unsigned char bytes[8];
  // On a short read the outputs integer and real stay untouched, though kind is already set.
  if (read(bytes, size) != size) return false;
  switch (type) {
    case 'l': { int64_t v; std::memcpy(&v, bytes, 8); *integer = v; break; }
    case 'i': { int32_t v; std::memcpy(&v, bytes, 4); *integer = v; break; }
    // Going through the exact type settles the sign: bytes FF FF give -1 for 's' and 65535 for
    // 'w'.
    case 's': { int16_t v; std::memcpy(&v, bytes, 2); *integer = v; break; }
    case 'w': { uint16_t v; std::memcpy(&v, bytes, 2); *integer = v; break; }
    case 'c': *integer = static_cast<int8_t>(bytes[0]); break;
    case 'b': *integer = bytes[0]; break;
    case 'f': { float v; std::memcpy(&v, bytes, 4); *real = v; break; }
    case 'd': { double v; std::memcpy(&v, bytes, 8); *real = v; break; }
    default: break;
  }
  return true;
}

bool Stream::writeNumber(int type, int64_t integer, double real, bool isFloat) {
  int size = 0;
  NumberKind kind = numberKind(type, &size);
  if (kind == NumberKind::Invalid) return false;
  // The value is first brought to the kind of the letter, so 3.9 written as 'i' is stored as 3.
  if (kind == NumberKind::Integer && isFloat) integer = static_cast<int64_t>(real);
  if (kind == NumberKind::Float && !isFloat) real = static_cast<double>(integer);
  unsigned char bytes[8];
  switch (type) {
    case 'l': std::memcpy(bytes, &integer, 8); break;
    case 'i': { int32_t v = static_cast<int32_t>(integer); std::memcpy(bytes, &v, 4); break; }
    case 's':
    // Signed and unsigned share a case because the low 16 bits are the same: -1 is stored as FF FF
    // either way.
    case 'w': { uint16_t v = static_cast<uint16_t>(integer); std::memcpy(bytes, &v, 2); break; }
    case 'c':
    case 'b': bytes[0] = static_cast<unsigned char>(integer); break;
    case 'f': { float v = static_cast<float>(real); std::memcpy(bytes, &v, 4); break; }
    case 'd': std::memcpy(bytes, &real, 8); break;
    default: break;
  }
  return write(bytes, size) == size;
}

}  // namespace sqstd
