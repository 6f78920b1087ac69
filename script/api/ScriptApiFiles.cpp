// QBigBuffer, QFileWriter, QFileSystem and QFileList: the scripts' files,
// through the engine's file system (in-memory files, loose files, archive
// entries). Writes are confined to paths below the program's folder; a
// value file is written only once the whole value has been serialised, so a
// value that cannot be stored leaves the old file as it was.
#include "script/api/ScriptApiSystemNatives.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "filesystem/FileSystem.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "script/binding/ClassBinder.h"
#include "script/dispatch/ScriptValueEntryPoints.h"

namespace ScriptApiNatives
{
namespace
{
// A buffer grows by what it needs plus this much, so that a script writing
// many small texts moves its bytes rarely.
constexpr uint32_t kBigBufferSlack = 1000000;
// No script buffer grows past this (a runaway script, or a capacity such
// as 0x7FFFFFFF given by mistake, does not take the machine's memory).
constexpr uint32_t kBigBufferLimit = 64u * 1024u * 1024u;

CFileSystem* Files()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? state->GetFiles() : nullptr;
}

// A path a script may write: below the folder relative paths resolve
// against (not absolute, no ".." component). Counted when refused.
bool MayWrite(const char* path)
{
    if (path && CFileSystem::IsConfinedPath(path))
        return true;
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        ++state->activity.writesRefused;
    return false;
}

// Moves the buffer's bytes into a block of capacity bytes; false (buffer
// unchanged) when the block cannot be had.
bool Reserve(SquirrelBind::SQBigBuffer& buffer, uint32_t capacity)
{
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]);
    if (!block)
        return false;
    if (buffer.count > 0)
        std::memcpy(block.get(), buffer.data.get(), buffer.count);
    buffer.data = std::move(block);
    buffer.capacity = capacity;
    return true;
}

// An integer argument at idx, 0 for a missing or non-number one.
SQInteger IntegerAt(HSQUIRRELVM vm, SQInteger idx)
{
    SQInteger value = 0;
    if (sq_gettop(vm) >= idx)
        sq_getinteger(vm, idx, &value);
    return value;
}

const char* StringAt(HSQUIRRELVM vm, SQInteger idx)
{
    const SQChar* text = nullptr;
    if (sq_gettop(vm) < idx || SQ_FAILED(sq_getstring(vm, idx, &text)))
        return nullptr;
    return text;
}

// The part after the last "/", else after the last "\", else the whole.
const char* NameAfterSlashOrBackslash(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

const String* PathAt(const TDynArray<String>& paths, int32_t index)
{
    return index >= 0 && uint32_t(index) < paths.Count() ? &paths[uint32_t(index)] : nullptr;
}
}

// ---- QBigBuffer

SQInteger BigBufferConstructor(HSQUIRRELVM vm)
{
    auto* buffer = new SquirrelBind::SQBigBuffer();
    // A negative capacity means nothing: the buffer starts empty.
    const SQInteger capacity = IntegerAt(vm, 2);
    if (capacity > 0)
        Reserve(*buffer, uint32_t(std::min<SQInteger>(capacity, kBigBufferLimit)));
    SqPlus::OwnInstance(vm, buffer);
    return 0;
}

void BigBufferWrite(SquirrelBind::SQBigBuffer* buffer, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || length > kBigBufferLimit - buffer->count)
        return;
    const uint32_t needed = buffer->count + uint32_t(length);
    if (needed > buffer->capacity &&
        !Reserve(*buffer, std::min<uint32_t>(needed + std::min(kBigBufferSlack, kBigBufferLimit - needed),
                                             kBigBufferLimit)))
        return;
    std::memcpy(buffer->data.get() + buffer->count, text, length);
    buffer->count = needed;
}

// ---- QFileWriter

SQInteger FileWriterConstructor(HSQUIRRELVM vm)
{
    auto* record = new SquirrelBind::SQFileWriter();
    const char* path = StringAt(vm, 2);
    CFileSystem* files = Files();
    if (files && MayWrite(path))
        record->writer = files->OpenWrite(String(path));
    SqPlus::OwnInstance(vm, record);
    return 0;
}

bool FileWriterIsInvalid(SquirrelBind::SQFileWriter* writer)
{
    return !writer->writer.Get() || !writer->writer->IsOpen();
}

void FileWriterSave(SquirrelBind::SQFileWriter* writer, const char* text)
{
    if (!FileWriterIsInvalid(writer) && text)
        writer->writer->Write(text, uint32_t(std::strlen(text)));
}

void FileWriterSaveBuffer(SquirrelBind::SQFileWriter* writer, SquirrelBind::SQBigBuffer* buffer)
{
    if (!FileWriterIsInvalid(writer) && buffer && buffer->count > 0)
        writer->writer->Write(buffer->data.get(), buffer->count);
}

// ---- QFileList

SQInteger FileListConstructor(HSQUIRRELVM vm)
{
    SqPlus::OwnInstance(vm, new SquirrelBind::CFileList());
    return 0;
}

void FileListFindFiles(SquirrelBind::CFileList* list, const char* folder, const char* masks)
{
    if (CFileSystem* files = Files())
        files->FindFiles(Text(folder), Text(masks), list->paths, true);
}

int32_t FileListGetSize(SquirrelBind::CFileList* list) { return int32_t(list->paths.Count()); }

CScriptObject FileListGet(SquirrelBind::CFileList* list, int32_t index)
{
    const String* path = PathAt(list->paths, index);
    return CScriptObject::CreateString(path ? path->GetText() : "");
}

CScriptObject FileListGetFileName(SquirrelBind::CFileList* list, int32_t index)
{
    const String* path = PathAt(list->paths, index);
    return CScriptObject::CreateString(path ? NameAfterSlashOrBackslash(path->GetText()) : "");
}

// ---- QFileSystem

CScriptObject FilesLoadFrom(const char* path)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CFileSystem* files = Files();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    CScriptObject value;
    if (!files || !vm || !path)
        return value;
    if (LoadScriptValueFromFile(vm, *files, String(path)))
    {
        value.FromStack(-1);
        sq_poptop(vm);
        ++state->activity.valueFilesRead;
    }
    return value;
}

CScriptObject FilesLoadStringFrom(const char* path)
{
    // The whole text up to its first zero byte; the file system sizes the
    // read itself, so an unknown size cannot make a wrong allocation.
    CFileSystem* files = Files();
    if (!files || !path || !files->FileExists(String(path)))
        return CScriptObject::CreateString("");
    return CScriptObject::CreateString(files->ReadTextFile(String(path)).GetText());
}

void FilesSaveStringTo(const char* path, const char* text)
{
    CFileSystem* files = Files();
    if (files && MayWrite(path))
        files->SaveStringTo(String(path), Text(text));
}

bool FilesSaveTo(const char* path, CScriptObject value)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CFileSystem* files = Files();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!files || !vm || !MayWrite(path))
        return false;
    const SQInteger top = sq_gettop(vm);
    value.Push();
    const bool written = SaveScriptValueToFile(vm, -1, *files, String(path), nullptr);
    sq_settop(vm, top);
    ++(written ? state->activity.valueFilesWritten : state->activity.valueFilesRefused);
    return written;
}

int32_t FilesFindDirectories(const char* folder, bool recursive)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CFileSystem* files = Files();
    if (!state || !files)
        return 0;
    state->foundFolders.Clear();
    return int32_t(files->ListSubFolders(Text(folder), state->foundFolders, recursive));
}

CScriptObject FilesGetFound(int32_t index)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    const String* path = state ? PathAt(state->foundFolders, index) : nullptr;
    return CScriptObject::CreateString(path ? path->GetText() : "");
}

bool FilesExist(const char* path)
{
    CFileSystem* files = Files();
    return files && path && files->FileExists(String(path));
}
}
