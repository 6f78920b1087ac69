#pragma once
// Reference for the vertex hash: the mixing step of Bob Jenkins's lookup2
// hash as he published it (1996, placed in the public domain), kept in its
// macro form so the test compares our function with the published text.
//
//   "mix -- mix 3 32-bit values reversibly. For every delta with one or
//    two bits set, and the deltas of all three high bits or all three low
//    bits, whether the original value of a,b,c is almost all zero or is
//    uniformly distributed, ..."

#define mix(a,b,c) \
{ \
  a -= b; a -= c; a ^= (c>>13); \
  b -= c; b -= a; b ^= (a<<8); \
  c -= a; c -= b; c ^= (b>>13); \
  a -= b; a -= c; a ^= (c>>12);  \
  b -= c; b -= a; b ^= (a<<16); \
  c -= a; c -= b; c ^= (b>>5); \
  a -= b; a -= c; a ^= (c>>3);  \
  b -= c; b -= a; b ^= (a<<10); \
  c -= a; c -= b; c ^= (b>>15); \
}
