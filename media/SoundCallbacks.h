#pragma once

// The sound engine's file and memory callbacks for the sound layer: every
// project and bank is read through the engine's file system (in-memory
// files, loose files and archive entries alike) and every block the layer
// keeps comes from the engine allocator under the memory tag "fmod".
//
// Contracts, for the layer's calls:
// - alloc, realloc and free may come from any thread; a failed allocation
//   ends the program as every engine allocation does.
// - open reads through GetFileSystem(), which must be set while files are
//   opened (a missing one answers 23, file not found). Each handle has its
//   own reader: two threads may read two handles at once, never one handle.
// - Results: 0 success, 22 end of file (also for a failed seek), 23 file not
//   found, 37 invalid parameter (a null handle).

#include "platform/audio/AudioConstants.h"

#include <cstdint>

void* SoundMemoryAlloc(uint32_t size, audio::MEMORY_TYPE type, const char* source);
void* SoundMemoryRealloc(void* block, uint32_t size, audio::MEMORY_TYPE type, const char* source);
void SoundMemoryFree(void* block, audio::MEMORY_TYPE type, const char* source);

audio::RESULT SoundFileOpen(const char* name, int unicode, uint32_t* filesize, void** handle, void** userdata);
audio::RESULT SoundFileClose(void* handle, void* userdata);
audio::RESULT SoundFileRead(void* handle, void* buffer, uint32_t sizebytes, uint32_t* bytesread, void* userdata);
audio::RESULT SoundFileSeek(void* handle, uint32_t position, void* userdata);

// Memory taken through SoundMemoryAlloc and SoundMemoryRealloc and not freed
// yet: blocks and bytes (for the program's report and tests).
struct SSoundMemoryCounts
{
    int64_t blocks = 0;
    int64_t bytes = 0;
};
SSoundMemoryCounts GetSoundMemoryCounts();
