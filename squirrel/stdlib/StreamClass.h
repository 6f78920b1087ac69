#pragma once
// The script class std_stream: the stream methods shared by blobs, files and
// any host stream class derived from it. Instances hold a Stream* as their
// user pointer, owned by the instance (freed by releaseStream).

#include "squirrel.h"
#include "squirrel/stdlib/Stream.h"

namespace sqstd {

// Makes sure the registry holds "std_stream"; the stack is left as found.
void ensureStreamClass(HSQUIRRELVM v);
// The stream of the instance at idx (of std_stream or a class derived from
// it), or null for anything else or an instance without a stream.
Stream *streamAt(HSQUIRRELVM v, SQInteger idx);
// Binds stream to the instance at idx, which takes ownership.
void bindStream(HSQUIRRELVM v, SQInteger idx, Stream *stream);
// Release hook that deletes the instance's Stream.
SQInteger releaseStream(SQUserPointer p, SQInteger size);

}  // namespace sqstd
