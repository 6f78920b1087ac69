/*
 * Squirrel standard library: blobs, byte buffers that are also streams
 * (class "blob", registry name "std_blob", derived from "std_stream").
 */
#ifndef SQSTDBLOB_H
#define SQSTDBLOB_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQSTD_STREAM_TYPE_TAG 0x80000000
#define SQSTD_FILE_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000001)
#define SQSTD_BLOB_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000002)

/* Creates a zero-filled blob of size bytes and pushes it; returns its payload,
   valid while the blob lives and is not resized. NULL (nothing pushed) when
   the blob library is not registered in this VM or size is negative. */
SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
/* Payload of the blob at idx; fails on anything but a blob. */
SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr);
/* Size of the blob at idx, or -1 when idx holds no blob. */
SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

/* Registers the class "blob" and the functions castf2i, casti2f, swap2, swap4
   and swapfloat in the table on top of the stack (left there). */
SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
