#pragma once

#include <cstdint>

// MD5 message digests (RFC 1321) of one byte range at a time; there is no
// incremental interface. Both functions are pure and may run on any thread.

// Writes the 16-byte digest of data[0, length) to digest, in the RFC's output
// order. A null data pointer or a length <= 0 digests the empty range.
void ComputeMD5(const void* data, int32_t length, uint8_t digest[16]);

// Writes the digest of data[0, length) as 32 lower-case hexadecimal digits and
// a terminating zero to text, which must hold at least 33 characters, and
// returns text. Null data or a length <= 0 digests the empty range.
char* ComputeMD5Hex(const void* data, int32_t length, char* text);
