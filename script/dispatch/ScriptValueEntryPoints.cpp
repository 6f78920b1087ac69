/*
 * Script values travel to and from storage here: saving runs a writer into a memory buffer and
 * passes that buffer on in a single write, while loading feeds a file straight to the reader. Both
 * savers share one serialising step, and a false result from it ends them before their target is
 * involved.
 */
#include "script/dispatch/ScriptValueEntryPoints.h"

#include "script/ScriptValueReader.h"
#include "script/dispatch/ScriptValueFileInput.h"
#include "script/dispatch/ScriptValueFileOutput.h"
#include "script/dispatch/ScriptValueMemoryOutput.h"
#include "script/dispatch/ScriptValueWriter.h"

namespace
{
    bool Serialise(HSQUIRRELVM vm, SQInteger index, CScriptValueMemoryOutput& bytes,
                   IScriptValueWarnings* warnings)
    {
        CScriptValueWriter writer(vm, bytes, warnings);
        writer.WriteMagic();
        // HasOutputFailed need not be asked, as the memory output reports every write as kept.
        return writer.WriteValue(index);
    }
}

bool WriteScriptValue(HSQUIRRELVM vm, SQInteger index, IScriptValueOutput& output,
                      IScriptValueWarnings* warnings)
{
    CScriptValueMemoryOutput bytes;
    if (!Serialise(vm, index, bytes, warnings))
        return false;
    return output.Write(bytes.GetData(), bytes.GetSize());
}

bool SaveScriptValueToFile(HSQUIRRELVM vm, SQInteger index, CFileSystem& files,
                           const String& path, IScriptValueWarnings* warnings)
{
    CScriptValueMemoryOutput bytes;
    if (!Serialise(vm, index, bytes, warnings))
        return false;
    FileWriterPtr writer = files.OpenWrite(path);
    if (!writer.Get() || !writer->IsOpen())
        return false;
    CScriptValueFileOutput output(writer);
    return output.Write(bytes.GetData(), bytes.GetSize());
}

bool LoadScriptValueFromFile(HSQUIRRELVM vm, CFileSystem& files, const String& path)
{
    FileReaderPtr reader = files.OpenRead(path);
    if (!reader.Get() || !reader->IsOpen())
        return false;
    CScriptValueFileInput input(reader);
    CScriptValueReader valueReader(vm, input);
    // Has to precede ReadValue: the file may hold either version, and detection may rewind to the
    // first byte.
    valueReader.DetectVersion();
    return valueReader.ReadValue();
}
