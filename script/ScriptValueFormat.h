#pragma once

// Binary script values: one script value (null, numbers, booleans, strings,
// tables, arrays and class instances, nested) as a tree of tagged elements.
// Save games keep the scripts' state in it and scripts keep files of their
// own in it.
//
// Layout, little-endian, unaligned, no padding or checksum:
//   [u32 0xBAADF00D]  present: version 2; absent: version 1 from byte 0
//   element           tag, then payload
// The tag is a u16 kind number in version 2 and a u32 mask with bit n for
// kind n in version 1 (the lowest set bit counts; 0 is no kind). Payloads:
//   0 null -; 1 integer i32 (low 32 bits); 2 float f32; 3 bool u8;
//   4 string u32 n + n bytes; 5 table i32 n + n (key, value) elements;
//   6 array i32 n + n elements; 7..14, 16 u32 n + n bytes of text standing
//   for a value that cannot be kept (the element fails on reading);
//   15 instance: class-name string element, then the body: one element
//   handed to Deserialize, or nothing for a native class ("__ci"), or
//   (key, value) element pairs ended by a null key.
// Counts of 0 or below give empty containers.
//
// Invariants kept by the readers and the writer:
// - every size is checked against the bytes that remain before anything is
//   allocated, and nesting deeper than kMaxDepth fails, so damaged input
//   can neither exhaust memory nor the 512 KiB stacks of the loading and
//   saving threads;
// - the writer always writes version 2; a value that contains itself, or
//   nests deeper than kMaxDepth, makes the whole write fail;
// - both run on the thread that owns the VM at that moment and leave the
//   VM stack as they found it (a successful read adds the one value).

#include <bit>
#include <cstdint>

#include "squirrel.h"

namespace ScriptValueFormat
{
    constexpr uint32_t kMagic = 0xBAADF00Du;
    constexpr uint32_t kMaxDepth = 256;
    // Strings shorter than this are read without a heap buffer.
    constexpr uint32_t kLocalStringBuffer = 128;

    // The VM's raw kinds, numbered by the bit each has in the VM's type word.
    enum EKind : uint16_t
    {
        KIND_NULL,
        KIND_INTEGER,
        KIND_FLOAT,
        KIND_BOOL,
        KIND_STRING,
        KIND_TABLE,
        KIND_ARRAY,
        KIND_USERDATA,
        KIND_CLOSURE,
        KIND_NATIVECLOSURE,
        KIND_GENERATOR,
        KIND_USERPOINTER,
        KIND_THREAD,
        KIND_FUNCPROTO,
        KIND_CLASS,
        KIND_INSTANCE,
        KIND_WEAKREF,
        KIND_COUNT
    };

    // The kind number of a VM type word.
    inline uint16_t KindOf(SQObjectType type)
    {
        uint32_t raw = uint32_t(_RAW_TYPE(uint32_t(type)));
        return raw == 0 ? uint16_t(KIND_COUNT) : uint16_t(std::countr_zero(raw));
    }

    // Kinds that hold data the format can keep; the others are written as
    // text that no reader accepts.
    inline bool IsDataKind(uint16_t kind)
    {
        return kind <= KIND_ARRAY || kind == KIND_INSTANCE;
    }

    // Bytes of the smallest element of a version: its tag.
    inline uint32_t TagSize(uint32_t version) { return version == 1 ? 4u : 2u; }

    // Lower-case name of a kind for messages; "unknown" above the last kind.
    const char* KindName(uint16_t kind);
}
