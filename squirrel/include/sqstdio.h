/*
 * Squirrel standard library: streams, files and script loading.
 *
 * Files reach the operating system through a table of file functions
 * (SQStdFileHooks). Each VM uses the C runtime's stdio unless the host gives
 * it its own table with sqstd_setfilehooks; the file class, loadfile, dofile
 * and writeclosuretofile of that VM then open, read and write through the
 * host's functions.
 *
 * Streams: the class "std_stream" (registry name "std_stream", type tag
 * SQSTD_STREAM_TYPE_TAG) carries the stream methods (readblob, readn,
 * writeblob, writen, seek, tell, len, eos, flush). Instances of it and of its
 * derived classes hold a sqstd::Stream* (squirrel/stdlib/Stream.h) as their
 * user pointer.
 */
#ifndef SQSTDIO_H
#define SQSTDIO_H

#include "squirrel.h"
#include "sqstdblob.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQ_SEEK_SET 0
#define SQ_SEEK_CUR 1
#define SQ_SEEK_END 2

typedef void *SQFILE;

/* The file functions behind a VM's files. Results follow the C runtime:
   open gives NULL on failure; read and write give the number of bytes moved;
   seek, flush and close give 0 on success; tell gives the position or -1;
   eof is non-zero at the end. remove may be NULL; it deletes a file that a
   failed writeclosuretofile left behind. */
typedef struct tagSQStdFileHooks {
  SQFILE (*open)(const SQChar *path, const SQChar *mode);
  SQInteger (*read)(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
  SQInteger (*write)(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
  SQInteger (*seek)(SQFILE file, SQInteger offset, SQInteger origin);
  SQInteger (*tell)(SQFILE file);
  SQInteger (*flush)(SQFILE file);
  SQInteger (*close)(SQFILE file);
  SQInteger (*eof)(SQFILE file);
  SQInteger (*remove)(const SQChar *path);
} SQStdFileHooks;

/* Gives the VM (and its threads) the host's file functions; NULL restores
   stdio. The table must outlive the VM. Call before registering the io library. */
SQUIRREL_API void sqstd_setfilehooks(HSQUIRRELVM v, const SQStdFileHooks *hooks);

/* The C runtime's file functions (the default hooks). sqstd_fopen refuses
   modes other than r, w or a followed by any of '+', 'b' and 't'. */
SQUIRREL_API SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode);
SQUIRREL_API SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin);
SQUIRREL_API SQInteger sqstd_ftell(SQFILE file);
SQUIRREL_API SQInteger sqstd_fflush(SQFILE file);
SQUIRREL_API SQInteger sqstd_fclose(SQFILE file);
SQUIRREL_API SQInteger sqstd_feof(SQFILE file);

/* Pushes a file object bound to file (opened through this VM's hooks); with own
   the file is closed when the object dies. */
SQUIRREL_API SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own);
/* The file handle of the file object at idx. */
SQUIRREL_API SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file);

/* Declares a stream class derived from std_stream: kept in the registry under
   reg_name with the type tag, given the methods, and set under name in the
   table on top of the stack together with the globals (either list may be
   NULL; both end with a NULL name). Leaves the stack as found. */
SQUIRREL_API SQRESULT sqstd_declarestream(HSQUIRRELVM v, const SQChar *name, SQUserPointer typetag,
                                         const SQChar *reg_name, const SQRegFunction *methods,
                                         const SQRegFunction *globals);

/* Loads a script (text, plain or UTF-8 with or without a byte-order mark, or
   UTF-16 with one) or a compiled stream and pushes it as a closure. On failure
   nothing is pushed and the last error is set ("cannot open the file" ...);
   printerror routes syntax errors to the compiler error handler. */
SQUIRREL_API SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror);
/* Loads and runs a script with the value on top of the stack as 'this' (left
   in place); with retval its result is pushed. */
SQUIRREL_API SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror);
/* Writes the closure on top of the stack as a compiled stream; an existing file
   is replaced. A failed write leaves no file behind (when the hooks can remove). */
SQUIRREL_API SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename);

/* Registers the class "file", stdin, stdout, stderr, loadfile, dofile and
   writeclosuretofile in the table on top of the stack (left there). Registers
   std_stream when the blob library has not done so yet. */
SQUIRREL_API SQRESULT sqstd_register_iolib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
