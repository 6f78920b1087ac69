#pragma once
// The byte stream behind the script classes std_stream, std_blob and
// std_file. The stream methods of the script side (readn, writen, seek ...)
// work on any Stream, so a host puts its own files under the `file` class by
// deriving from this interface and binding the object to a std_stream
// instance (see sqstd_createstreaminstance in sqstdio.h).
//
// A Stream is used by one thread at a time, the one running the VM.

#include <cstdint>

namespace sqstd {

class Stream {
 public:
  enum class Origin { Begin, Current, End };

  virtual ~Stream() = default;

  // Reads up to size bytes; returns the count read (0 at the end or on error).
  virtual int64_t read(void *buffer, int64_t size) = 0;
  // Writes size bytes; returns the count written (less than size on error).
  virtual int64_t write(const void *buffer, int64_t size) = 0;
  virtual bool flush() = 0;
  // Position and length in bytes; -1 when the stream cannot tell.
  virtual int64_t tell() = 0;
  virtual int64_t len() = 0;
  // Moves the read/write position; false (position unchanged) when the target
  // lies outside what the stream allows.
  virtual bool seek(int64_t offset, Origin origin) = 0;
  // False once the stream is closed or never opened.
  virtual bool isValid() = 0;
  // True when the position is at the end.
  virtual bool eos() = 0;
  // Why the last failed write failed, when the stream knows a reason more
  // precise than "io error" (a static text), else null.
  virtual const char *lastError() { return nullptr; }

  // Kinds of number that readn/writen move, by their type letter.
  enum class NumberKind { Invalid, Integer, Float };
  // Size in bytes and kind of a type letter: 'l' 64-bit, 'i' 32-bit,
  // 's'/'w' signed/unsigned 16-bit, 'c'/'b' signed/unsigned 8-bit integers,
  // 'f' 32-bit and 'd' 64-bit floats. Invalid for other letters.
  static NumberKind numberKind(int type, int *size);
  // Reads one number of the given type letter in host byte order. False on a
  // bad letter or a short read.
  bool readNumber(int type, int64_t *integer, double *real, NumberKind *kind);
  // Writes one number; integers are cut to the letter's width. False on a bad
  // letter or a short write.
  bool writeNumber(int type, int64_t integer, double real, bool isFloat);
};

}  // namespace sqstd
