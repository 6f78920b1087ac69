#pragma once

// The operations behind the script functions that keep values in files and
// save games (QFileSystem.SaveTo and LoadFrom, QSaveGameSystem.WriteObject).
// Each serialises the whole value into memory first and touches its file or
// buffer only when the value was written whole, so a failed write loses
// nothing that was there before. All run on the thread that owns the VM.

#include "core/String.h"
#include "filesystem/FileSystem.h"
#include "script/dispatch/IScriptValueOutput.h"
#include "script/dispatch/IScriptValueWarnings.h"
#include "squirrel.h"

// The version-2 magic and the value at stack index, appended to output in
// one write. False, output untouched, when the writer reports false; false
// also when output refuses the bytes. warnings may be null.
bool WriteScriptValue(HSQUIRRELVM vm, SQInteger index, IScriptValueOutput& output,
                      IScriptValueWarnings* warnings);

// Writes the value at stack index to the file path (created or truncated).
// False, the file not opened, when the value cannot be written whole; false
// when the file cannot be opened or not every byte reaches it.
bool SaveScriptValueToFile(HSQUIRRELVM vm, SQInteger index, CFileSystem& files,
                           const String& path, IScriptValueWarnings* warnings);

// Reads one value (either version) from the start of the file path; bytes
// after it are not read. True: the value was pushed. False: the file cannot
// be opened or holds no whole, readable value; the stack is as found.
bool LoadScriptValueFromFile(HSQUIRRELVM vm, CFileSystem& files, const String& path);
