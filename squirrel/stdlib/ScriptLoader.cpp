// Loading scripts and compiled streams from files, and writing compiled
// streams, through the VM's file hooks.
#include <cstdint>

#include "sqstdio.h"
#include "squirrel/stdlib/FileStream.h"

namespace sqstd {

namespace {

// Feeds the compiler from a file: plain or UTF-8 bytes as they are, UTF-16
// decoded into UTF-8 (the VM's characters are bytes).
class SourceFeed {
 public:
  enum class Encoding { Bytes, Utf16LE, Utf16BE };

  SourceFeed(FileStream &file, Encoding encoding) : m_file(file), m_encoding(encoding) {}

  // The compiler calls this with the pointer given to sq_compile and takes 0 as the end of the
  // source.
  static SQInteger feed(SQUserPointer self) { return static_cast<SourceFeed *>(self)->next(); }

 private:
  // Next byte, refilling the buffer when it is used up. End of file and a read error both give -1,
  // and the buffer is left empty so that a further call reads again.
  int byte() {
    if (m_at == m_size) {
      m_size = static_cast<int>(m_file.read(m_buffer, sizeof m_buffer));
      m_at = 0;
      if (m_size <= 0) {
        m_size = 0;
        return -1;
      }
    }
    return m_buffer[m_at++];
  }

  // Joins two bytes in the file's order: FF then 00 is 0x00FF in little endian and 0xFF00 in big
  // endian. A lone last byte counts as the end.
  int unit() {
    int a = byte();
    if (a < 0) return -1;
    int b = byte();
    if (b < 0) return -1;
    return m_encoding == Encoding::Utf16LE ? (a | (b << 8)) : ((a << 8) | b);
  }

  SQInteger next() {
    if (m_encoding == Encoding::Bytes) {
      int c = byte();
      return c < 0 ? 0 : c;
    }
    // One character can yield up to four bytes, but the compiler takes one per call, so the rest
    // wait here.
    if (m_pendingAt < m_pendingCount) return m_pending[m_pendingAt++];
    int u = unit();
    if (u < 0) return 0;
    uint32_t cp = static_cast<uint32_t>(u);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      int low = unit();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      // A low surrogate with no high one before it becomes U+FFFD, the replacement character.
      cp = 0xFFFD;
    }
    encode(cp);
    return m_pending[m_pendingAt++];
  }

  // Fills m_pending with the UTF-8 form and restarts reading at its first byte. U+20AC takes the
  // three-byte branch and becomes E2 82 AC.
  void encode(uint32_t cp) {
    m_pendingAt = 0;
    if (cp < 0x80) {
      m_pending[0] = static_cast<unsigned char>(cp);
      m_pendingCount = 1;
    } else if (cp < 0x800) {
      m_pending[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      m_pending[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      m_pendingCount = 2;
    } else if (cp < 0x10000) {
      m_pending[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      m_pending[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      m_pending[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      m_pendingCount = 3;
    } else {
      m_pending[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      m_pending[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      m_pending[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      m_pending[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      m_pendingCount = 4;
    }
  }

  // Held by reference: the file must outlive the feed.
  FileStream &m_file;
  Encoding m_encoding;
  unsigned char m_buffer[4096];
  int m_at = 0;
  int m_size = 0;
  unsigned char m_pending[4];
  int m_pendingAt = 0;
  int m_pendingCount = 0;
};

SQInteger readFromFile(SQUserPointer file, SQUserPointer buffer, SQInteger size) {
  return static_cast<FileStream *>(file)->read(buffer, size);
}

SQInteger writeToFile(SQUserPointer file, SQUserPointer buffer, SQInteger size) {
  return static_cast<FileStream *>(file)->write(buffer, size);
}

}  // namespace

}  // namespace sqstd

extern "C" SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror) {
  using sqstd::SourceFeed;
  const SQStdFileHooks *hooks = sqstd::fileHooks(v);
  SQFILE handle = filename ? hooks->open(filename, "rb") : nullptr;
  if (!handle) return sq_throwerror(v, "cannot open the file");
  sqstd::FileStream file(hooks, handle, true);
  unsigned char mark[2] = {0, 0};
  int64_t got = file.read(mark, 2);
  SourceFeed::Encoding encoding = SourceFeed::Encoding::Bytes;
  // A compiled stream starts with these two bytes. sq_readclosure checks them itself, so the
  // position goes back to the start first.
  if (got == 2 && mark[0] == 0xFA && mark[1] == 0xFA) {
    if (!file.seek(0, sqstd::Stream::Origin::Begin)) return sq_throwerror(v, "io error");
    return sq_readclosure(v, sqstd::readFromFile, &file);
  }
  // The UTF-8 mark has three bytes. Once read it is simply left behind, so the compiler starts at
  // the text after it.
  if (got == 2 && mark[0] == 0xEF && mark[1] == 0xBB) {
    unsigned char third = 0;
    if (file.read(&third, 1) != 1) return sq_throwerror(v, "io error");
    if (third != 0xBF) return sq_throwerror(v, "Unrecognozed ecoding");
  } else if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    encoding = SourceFeed::Encoding::Utf16LE;
  } else if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
    encoding = SourceFeed::Encoding::Utf16BE;
  } else if (got > 0 && !file.seek(0, sqstd::Stream::Origin::Begin)) {
    // Without a mark, the bytes already read belong to the script, hence the move back to the
    // start. An empty file has nothing to give back and skips this.
    return sq_throwerror(v, "io error");
  }
  SourceFeed feed(file, encoding);
  // feed and file live in this frame, which is enough because sq_compile reads the whole source
  // before it returns.
  return sq_compile(v, SourceFeed::feed, &feed, filename, printerror);
}

extern "C" SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror) {
  if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) return SQ_ERROR;
  // The object that was on top before the closure was loaded becomes the call's "this", so the
  // caller must have pushed one, such as the root table.
  sq_push(v, -2);
  if (SQ_FAILED(sq_call(v, 1, retval, SQTrue))) {
    sq_poptop(v);
    return SQ_ERROR;
  }
  // sq_call pops the argument but leaves the closure, which lies under the return value when one
  // was asked for and on top otherwise.
  sq_remove(v, retval ? -2 : -1);
  return SQ_OK;
}

extern "C" SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename) {
  const SQStdFileHooks *hooks = sqstd::fileHooks(v);
  SQFILE handle = filename ? hooks->open(filename, "wb+") : nullptr;
  if (!handle) return sq_throwerror(v, "cannot open the file");
  sqstd::FileStream file(hooks, handle, true);
  SQRESULT result = sq_writeclosure(v, sqstd::writeToFile, &file);
  // Buffered data may fail to reach the file only now, so a failed flush counts as a failed write.
  if (SQ_SUCCEEDED(result) && !file.flush()) result = sq_throwerror(v, "io error");
  file.close();
  // Removes the incomplete file. It is closed first, since some platforms refuse to delete an open
  // file, and the remove hook may be absent.
  if (SQ_FAILED(result) && hooks->remove) hooks->remove(filename);
  return result;
}
