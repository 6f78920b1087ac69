// The io library: the class "file", the standard streams and the script
// loading functions.
#include <cstdint>
#include <cstdio>

#include "sqstdio.h"
#include "squirrel/stdlib/FileStream.h"
#include "squirrel/stdlib/Registration.h"
#include "squirrel/stdlib/StreamClass.h"

namespace sqstd {

namespace {

constexpr const SQChar *kFileClass = "std_file";

// The tag is an integer constant cast to a pointer; it serves as an identity and points to no
// object.
SQUserPointer fileTag() { return reinterpret_cast<SQUserPointer>(static_cast<uintptr_t>(SQSTD_FILE_TYPE_TAG)); }

// Returns null for anything but a file instance. A tag mismatch leaves an error in the VM, which
// is cleared so that the caller can raise its own. The user pointer is read as a Stream pointer,
// so the cast goes through Stream before going down to FileStream.
FileStream *fileAt(HSQUIRRELVM v, SQInteger idx) {
  SQUserPointer p = nullptr;
  if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, idx, &p, fileTag()))) {
    sq_reseterror(v);
    return nullptr;
  }
  return static_cast<FileStream *>(static_cast<Stream *>(p));
}

// file(path, mode) opens through the VM's hooks; file(handle, [own]) wraps
// a handle already open.
SQInteger fileConstructor(HSQUIRRELVM v) {
  const SQStdFileHooks *hooks = fileHooks(v);
  SQFILE handle = nullptr;
  bool own = true;
  if (sq_gettype(v, 2) == OT_STRING) {
    const SQChar *path = nullptr;
    const SQChar *mode = "r";
    sq_getstring(v, 2, &path);
    if (sq_gettop(v) > 2) {
      if (SQ_FAILED(sq_getstring(v, 3, &mode))) return sq_throwerror(v, "invalid mode");
    }
    handle = hooks->open(path, mode);
    if (!handle) return sq_throwerror(v, "cannot open file");
  } else if (sq_gettype(v, 2) == OT_USERPOINTER) {
    sq_getuserpointer(v, 2, &handle);
    SQBool b = SQFalse;
    // A wrapped handle is owned only if the third argument is true; when it is absent or not a
    // bool, closing stays with whoever opened the handle.
    if (sq_gettop(v) > 2 && SQ_SUCCEEDED(sq_getbool(v, 3, &b))) own = b != 0;
    else own = false;
    if (!handle) return sq_throwerror(v, "invalid file handle");
  } else {
    return sq_throwerror(v, "wrong parameter");
  }
  bindStream(v, 1, new FileStream(hooks, handle, own));
  return 0;
}

SQInteger fileTypeof(HSQUIRRELVM v) {
  sq_pushstring(v, "file", -1);
  return 1;
}

const SQRegFunction kFileMethods[] = {
    {"constructor", fileConstructor, 3, "x"},
    {"_typeof", fileTypeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

SQInteger raiseFlag(HSQUIRRELVM v) {
  SQBool raise = SQFalse;
  if (sq_gettop(v) > 2) sq_getbool(v, 3, &raise);
  return raise;
}

SQInteger ioLoadfile(HSQUIRRELVM v) {
  const SQChar *path = nullptr;
  sq_getstring(v, 2, &path);
  if (SQ_FAILED(sqstd_loadfile(v, path, static_cast<SQBool>(raiseFlag(v))))) return SQ_ERROR;
  return 1;
}

SQInteger ioDofile(HSQUIRRELVM v) {
  const SQChar *path = nullptr;
  sq_getstring(v, 2, &path);
  SQBool raise = static_cast<SQBool>(raiseFlag(v));
  // sqstd_dofile takes the this of the script from the top of the stack, so the caller's own this
  // is copied there. It must come after raiseFlag, which detects the flag by stack size: pushed
  // earlier, a lone path would already give a top of 3.
  sq_push(v, 1);
  if (SQ_FAILED(sqstd_dofile(v, path, SQTrue, raise))) return SQ_ERROR;
  return 1;
}

SQInteger ioWriteclosuretofile(HSQUIRRELVM v) {
  const SQChar *path = nullptr;
  sq_getstring(v, 2, &path);
  // sqstd_writeclosuretofile works on the closure at the top of the stack, so argument 3 is copied
  // there.
  sq_push(v, 3);
  if (SQ_FAILED(sqstd_writeclosuretofile(v, path))) return SQ_ERROR;
  return 0;
}

// A count of -2 asks for at least two values, this and the path, while 3 is exact.
const SQRegFunction kIoGlobals[] = {
    {"loadfile", ioLoadfile, -2, ".sb"},
    {"dofile", ioDofile, -2, ".sb"},
    {"writeclosuretofile", ioWriteclosuretofile, 3, ".sc"},
    {nullptr, nullptr, 0, nullptr},
};

// Pushes a file instance over handle without running the constructor.
SQRESULT pushFile(HSQUIRRELVM v, const SQStdFileHooks *hooks, SQFILE handle, bool own) {
  // On failure no stream has been made, so the handle stays with the caller even when own is true.
  SQInteger top = sq_gettop(v);
  if (!getRegistryValue(v, kFileClass)) return sq_throwerror(v, "the io library is not registered");
  if (SQ_FAILED(sq_createinstance(v, -1))) {
    sq_settop(v, top);
    return SQ_ERROR;
  }
  // Takes the class out from under the new instance, so that the call leaves one value on the
  // stack.
  sq_remove(v, -2);
  bindStream(v, -1, new FileStream(hooks, handle, own));
  return SQ_OK;
}

}  // namespace

}  // namespace sqstd

extern "C" SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own) {
  return sqstd::pushFile(v, sqstd::fileHooks(v), file, own != 0);
}

// A FileStream that has been closed still succeeds here but yields a null handle.
extern "C" SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file) {
  sqstd::FileStream *f = sqstd::fileAt(v, idx);
  if (!f) return sq_throwerror(v, "not a file");
  *file = f->handle();
  return SQ_OK;
}

extern "C" SQRESULT sqstd_register_iolib(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  // The class has to be declared first, because pushFile finds it in the registry under
  // kFileClass.
  if (SQ_FAILED(sqstd_declarestream(v, "file", sqstd::fileTag(), sqstd::kFileClass, sqstd::kFileMethods,
                                    sqstd::kIoGlobals)))
    return SQ_ERROR;
  // The standard streams are the process's own, whatever hooks the VM has.
  struct Std {
    const SQChar *name;
    FILE *file;
  } streams[] = {{"stdout", stdout}, {"stdin", stdin}, {"stderr", stderr}};
  for (const Std &s : streams) {
    // These streams are not owned, so releasing the script object leaves the process's stream
    // open. The C table is passed because the handles are FILE pointers.
    if (SQ_FAILED(sqstd::pushFile(v, sqstd::stdioFileHooks(), s.file, false))) {
      sq_settop(v, top);
      return SQ_ERROR;
    }
    sqstd::setSlot(v, top, s.name);
    sq_settop(v, top);
  }
  return SQ_OK;
}
