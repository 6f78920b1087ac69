#pragma once

// QNSys: the only place where the engine touches the operating system for
// timing, threads, atomics, semaphores, plain files, folders, processes,
// memory statistics and version information. Everything above it calls these
// functions and never the OS directly.
//
// Rules:
// - The functions keep no state. They report failure only through their
//   results (false, 0, UNKNOWN_SIZE, -1, NO_FILE or NO_THREAD) and never print,
//   throw or show anything.
// - Engine paths are 8-bit text written with "\" as the separator. At this
//   boundary every "\" becomes "/". When a path does not exist as given, it is
//   resolved one component at a time without regard to case (the data was
//   named for a case-insensitive file system); a component that matches
//   nothing is kept as written, so files and folders can be created.
// - File times are 100-nanosecond intervals since 1601-01-01 UTC; 0 means not
//   available.
// - All functions may be called from any thread. The atomic operations are
//   sequentially consistent full barriers and return the previous value.

#include "core/SThreadConfig.h"

#include <cstddef>
#include <cstdint>

namespace QNSys
{

// Opaque, pointer-sized handle of a file, a thread or a semaphore.
using Handle = uintptr_t;

constexpr Handle NO_FILE = ~Handle(0);
constexpr Handle NO_THREAD = ~Handle(0);
constexpr Handle NO_SEMAPHORE = ~Handle(0);
// Pseudo-handle of the calling thread (GetCurrentThread); it names whichever
// thread uses it.
constexpr Handle CURRENT_THREAD = ~Handle(0) - 1;
// Thread id that belongs to no thread.
constexpr uint32_t NO_THREAD_ID = 0xFFFFFFFFu;
// Size result when a size is unknown: missing file, or 4 GiB and more.
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFFu;

// ---- Time and system information

// Counts per second of GetTimerCounter (1,000,000,000).
int64_t GetTimerFrequency();
// Monotonic counter; seconds = difference / GetTimerFrequency().
int64_t GetTimerCounter();
// Suspends the calling thread; 0 only yields the processor.
void Sleep(uint32_t milliseconds);

// Room FormatGroupedNumber needs: the largest 64-bit value takes 23 characters.
constexpr size_t GROUPED_NUMBER_SIZE = 24;
// Writes value in decimal with "." between groups of three digits
// ("1234.567.890.123": the leading group is printed whole). buffer must hold
// GROUPED_NUMBER_SIZE characters. Returns buffer.
char* FormatGroupedNumber(uint64_t value, char* buffer);

// Writes "Memory commit: %d MB, peak %d MB" (resident and peak resident
// memory of the process, whole MiB), followed by ", largest free %d MB" when
// withLargestFree is set. Cut to fit size (always terminated when size > 0).
void GetMemoryReport(char* buffer, uint32_t size, bool withLargestFree);
// Bytes of the largest unmapped stretch of the user address space.
uint64_t GetLargestFreeRegion();
// User address space of the process in bytes (the address-space limit when
// one is set).
uint64_t GetTotalVirtualMemory();
// Logical processors this process may run on; never 0.
uint32_t GetLogicalProcessorCount();
// Writes the program's version as "major.minor.build" into buffer (cut to
// size, always terminated when size > 0). Returns buffer.
char* GetVersionString(char* buffer, size_t size);
// Debug text output: accepted and written nowhere.
void DebugPrint(const char* text);

// ---- Threads

// Body of a raw thread; the result is the thread's exit code.
using ThreadEntry = uint32_t (*)(void* argument);

// Starts a thread at once with a 512 KiB stack running entry(argument),
// named name (cut to the 15 bytes Linux keeps), with the priority of
// config.priorityLevel (best effort; a refused raise is ignored). On success
// *handle receives the thread's handle and *threadId (when not null) its id;
// both are valid when this returns. On refusal *handle is NO_THREAD and the
// result false. The caller owns the handle: WaitThread may be called on it
// any number of times, and CloseThread releases it.
bool CreateThread(Handle* handle, uint32_t* threadId, ThreadEntry entry, void* argument, const char* name,
                  const SThreadConfig& config);
// Waits until the thread has ended; milliseconds -1 waits without limit.
// True for NO_THREAD or an ended thread (every time it is asked), false on
// time-out or for the calling thread's own handle.
bool WaitThread(Handle thread, int32_t milliseconds);
// Linux cannot end a thread from outside safely, so this only gives the
// thread up: it keeps running until its body returns, and its end is no
// longer joined (WaitThread still reports it). Owners that must stop a thread
// ask its body to stop cooperatively first (CThread::RequestStop). False for
// NO_THREAD.
bool TerminateThread(Handle thread);
// Releases the handle of a thread created by CreateThread (a thread still
// running is given up as by TerminateThread). NO_THREAD is ignored. The handle
// must not be used afterwards.
void CloseThread(Handle thread);
// OS priority (-2 .. +2) of an engine priority level: 0 -> -2, 1 -> -1,
// 2 -> 0, 3 -> +1, 4 -> +2, any other level -> 0.
int MapThreadPriority(int32_t level);
// Linux nice value used for an OS priority (-2 .. +2): +10, +5, 0, -5, -10.
int NiceValueForPriority(int osPriority);
// Applies the priority of config.priorityLevel to the thread (a handle from
// CreateThread, or CURRENT_THREAD). Best effort: raising a priority needs
// privileges, so false (nothing changed) is normal and callers ignore it.
bool SetThreadPriority(Handle thread, const SThreadConfig& config);
// Pseudo-handle of the calling thread (CURRENT_THREAD).
Handle GetCurrentThread();
// Kernel id of the calling thread; never NO_THREAD_ID.
uint32_t GetCurrentThreadId();

// ---- Atomic operations on plain integer fields (full barriers; each returns
// the value the target held before).

inline int32_t AtomicExchange(int32_t* target, int32_t value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicIncrement(int32_t* target)
{
    return __atomic_fetch_add(target, 1, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicDecrement(int32_t* target)
{
    return __atomic_fetch_sub(target, 1, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicAdd(int32_t* target, int32_t amount)
{
    return __atomic_fetch_add(target, amount, __ATOMIC_SEQ_CST);
}
// Stores newValue only when the target holds expected.
inline int32_t AtomicCompareExchange(int32_t* target, int32_t newValue, int32_t expected)
{
    __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}
inline int64_t AtomicOr64(int64_t* target, int64_t mask)
{
    return __atomic_fetch_or(target, mask, __ATOMIC_SEQ_CST);
}
inline int64_t AtomicAnd64(int64_t* target, int64_t mask)
{
    return __atomic_fetch_and(target, mask, __ATOMIC_SEQ_CST);
}
// Reads a field that other threads change with the operations above.
inline int32_t AtomicRead(const int32_t* target)
{
    return __atomic_load_n(target, __ATOMIC_SEQ_CST);
}
inline int64_t AtomicRead64(const int64_t* target)
{
    return __atomic_load_n(target, __ATOMIC_SEQ_CST);
}
// One processor pause instruction, for spin loops.
inline void CpuPause()
{
    __builtin_ia32_pause();
}
// Full memory barrier.
// GCC names ThreadSanitizer by its macro, Clang only through __has_feature.
#if defined(__SANITIZE_THREAD__)
#define CORV_QNSYS_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORV_QNSYS_TSAN 1
#endif
#endif
inline void FullFence()
{
#if defined(CORV_QNSYS_TSAN)
    // ThreadSanitizer does not model standalone fences (GCC warns that it
    // cannot) but does model atomic read-modify-writes: a sequentially
    // consistent one on a shared word is a full barrier on the processor (a
    // locked instruction) and, to the sanitizer, a release and an acquire, so
    // the ordering every caller relies on stays visible to it.
    static int32_t fenceWord = 0;
    __atomic_fetch_add(&fenceWord, 0, __ATOMIC_SEQ_CST);
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

// ---- Semaphores (unnamed; the name is accepted and not used)

// Creates a semaphore holding initialCount units (maximumCount is accepted;
// the limit is INT32_MAX). On failure *semaphore is NO_SEMAPHORE and the
// result false.
bool SemaphoreCreate(Handle* semaphore, int32_t initialCount, int32_t maximumCount, const char* name);
// Destroys it; no thread may wait on it any more. NO_SEMAPHORE gives false.
bool SemaphoreClose(Handle semaphore);
// Makes count units available. False on NO_SEMAPHORE or when the count would
// pass the limit.
bool SemaphoreRelease(Handle semaphore, int32_t count);
// Takes one unit, waiting at most milliseconds (-1 without limit, 0 not at
// all). Interrupted waits resume with the original deadline. True when a unit
// was taken; false on time-out or on an invalid handle.
bool SemaphoreWait(Handle semaphore, int32_t milliseconds);

// ---- Files and folders

// Opens a file. Mode 0: read; the file must exist; folders may be opened.
// Mode 1: write; creates the file or empties it. Mode 2: write; opens the
// file or creates it, position at the start, content kept. Other modes fail.
// Returns NO_FILE on failure (errno says why).
//
// Sharing: opens for reading share a file; an open for writing (mode 1 or 2)
// has it alone. An open that would break this is refused at once (NO_FILE,
// errno EBUSY), whether the other open is in this process or another, and a
// refused mode 1 leaves the content as it was. The rule is an advisory lock
// (flock) held by the open until FileClose or the end of the process, so it
// holds only among opens through this function (this program, its other
// instances, its tools) and programs that take flock locks themselves.
// What is not kept: other programs that take no lock read and write the
// file freely; nothing keeps a file from being deleted or renamed while it
// is open (FileDelete, FileMove and FileCopy over it, here or elsewhere,
// take no lock; the open goes on reading or writing the old file); on a
// file system that keeps no locks the file opens without the rule.
Handle FileOpen(const char* path, uint8_t mode);
bool FileClose(Handle file);
// True when the file's data reached the disk.
bool FileFlush(Handle file);
// Size in bytes; 0 for a folder; UNKNOWN_SIZE on failure or at 4 GiB and more.
uint32_t FileGetSize(Handle file);
// Origin 1: from the current position; 2: from the end; 0 and any other value:
// from the start. Returns the new position, -1 on failure.
int64_t FileSeek(Handle file, int64_t distance, uint8_t origin);
// Reads up to count bytes; returns the bytes read (0 at the end or on failure).
uint32_t FileRead(Handle file, void* buffer, uint32_t count);
// Writes count bytes; returns the bytes written (0 on failure).
uint32_t FileWrite(Handle file, const void* buffer, uint32_t count);
// Creation time is the file system's birth time where it records one, else 0.
uint64_t FileGetCreationTime(Handle file);
uint64_t FileGetAccessTime(Handle file);
uint64_t FileGetWriteTime(Handle file);
// Last-write time of a path; 0 when it cannot be read.
uint64_t GetFileWriteTime(const char* path);
// Size of a path: 0 for a folder, UNKNOWN_SIZE when missing or 4 GiB and more.
uint32_t GetFileSize(const char* path);
// True for an existing file or folder.
bool FileExists(const char* path);
// Copies a file with its access and write times. An existing target makes it
// fail unless overwrite is set. The target appears whole or not at all: a
// failed copy leaves an existing target as it was.
bool FileCopy(const char* source, const char* target, bool overwrite);
// Renames or moves a file or folder. An existing target makes it fail and is
// left as it was. Files move across file systems by copy and delete.
bool FileMove(const char* source, const char* target);
// Deletes a file (a symbolic link itself, never what it points at). Folders
// are refused.
bool FileDelete(const char* path);
// True when the folder was created or a folder already exists there. Parent
// folders are not created.
bool CreateFolder(const char* path);
// Removes an empty folder.
bool RemoveFolder(const char* path);
// Makes the folder of the program file the current folder.
bool SetCurrentFolderToProgramFolder();
// Writes the current folder (Linux form, "/" separators, no trailing
// separator). False, with an empty buffer when size > 0, when it does not fit.
bool GetCurrentFolder(char* buffer, uint32_t size);
// Writes the folder of the program file with a trailing "/" (e.g. 260 bytes).
// False, with an empty buffer when size > 0, when it does not fit.
bool GetModuleFolder(char* buffer, uint32_t size);

// ---- Directory enumeration

struct SFindData
{
    char name[256];      // the entry's name, without its folder
    bool isFolder;       // a real folder; a symbolic link counts as a file
    uint32_t size;       // as GetFileSize (0 for folders)
    uint64_t writeTime;  // last-write time
};

// Starts listing the entries of a folder that match a mask: "folder\mask".
// The mask matches names without regard to case, "*" any run of characters,
// "?" one character, and "*.*" every name. "." and ".." are skipped. Entries
// come in the order the OS gives them. Fills *data with the first match and
// returns a handle for FindNext and FindClose; NO_FILE when the folder cannot
// be listed or nothing matches (then nothing needs closing).
Handle FindFirst(const char* pathAndMask, SFindData* data);
// Fills *data with the next match; false at the end.
bool FindNext(Handle find, SFindData* data);
// Ends a listing; NO_FILE is ignored.
void FindClose(Handle find);
// The mask rule of FindFirst, for one name.
bool MatchesMask(const char* name, const char* mask);

// ---- Processes

// Starts a program without a shell. commandLine is split into arguments as
// Windows does it (blanks separate, double quotes group, backslashes are
// literal except before a quote, \" is a quote); the first argument is the
// program: a path when it holds a separator, else it is looked up on PATH.
// folder (null or empty: the current one) is the child's working folder.
// When wait is set, waits for its end. True when it started and, when waited
// for, exited with code 0.
bool RunProcess(const char* commandLine, bool wait, const char* folder);

// ---- Paths

// The Linux form of an engine path: "\" turned into "/", then resolved without
// regard to case where it does not exist as given. Writes into buffer; false
// when it does not fit.
bool ResolvePath(const char* path, char* buffer, size_t size);

}  // namespace QNSys
