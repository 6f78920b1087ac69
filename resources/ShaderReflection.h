#pragma once

// The reflection block of one shader stage, as the shader cache stores it
// (little-endian, packed): u32 constant block size; u32 n, then n entries
// {u8 per-object parameter id, u16 byte offset}; u32 m, then m texture
// bindings {u16 texture name id, u8 slot, u16 sampler name id}. Name ids
// index the shader cache's name table.

#include <cstdint>

class CShaderNameTable;
struct SShaderRecord;

// Splits one cached program {u32 reflection size R, R bytes of reflection,
// code} into its reflection block and its code; false when the entry is too
// short for the block it announces.
bool SplitCachedProgram(const uint8_t* bytes, uint32_t size, const uint8_t*& reflection, uint32_t& reflectionSize,
                        const uint8_t*& code, uint32_t& codeSize);

// Adds one stage's block to the record (stage 0 vertex, 1 pixel): the block
// size raises the record's constant size, the entries are appended, each
// binding marks its slot used with its names (the vertex stage has slot 0
// only; pixel slots past the record's are skipped). names may be null (the
// names stay empty). A block shorter than its counts need is read up to its
// last whole entry; false then, true when it was read whole.
bool ReadShaderReflection(const uint8_t* block, uint32_t size, uint32_t stage, SShaderRecord& record,
                          const CShaderNameTable* names);
