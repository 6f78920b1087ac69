/*
 * Exercises file streams, script loading and compiled closures, from scripts and through the C
 * interface. Each test works in its own temporary directory, and withPaths puts the real paths
 * into script text before it runs. Later tests replace the file layer with hooks that keep file
 * contents in a map, so the same script functions run without touching the disk. The last one
 * declares a stream class written in C++ and shows that scripts can use the inherited stream
 * methods on it. Scripts drop a file by setting its variable to null, which closes it before the
 * file is opened again.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "squirrel/stdlib/Stream.h"

namespace {

namespace fs = std::filesystem;

// Adds a private directory and path helpers to the script fixture.
class IoLib : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // The test's name is part of the directory name, so tests of one run do not see each other's
    // files.
    m_dir = fs::temp_directory_path() / ("sqstd_io_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(m_dir, ec);
  }
  std::string path(const char *name) const { return (m_dir / name).string(); }
  // Binary mode keeps line ends and NULs as given, and the stream's destructor closes the file
  // before a script opens it.
  void writeFile(const char *name, const std::string &bytes) {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  // Replaces every $name in code with the quoted path of that file.
  std::string withPaths(std::string code) {
    // A name runs over letters, digits and dots, so in file($a.bin, "wb+") it is a.bin and stops
    // at the comma.
    for (size_t at = code.find('$'); at != std::string::npos; at = code.find('$', at)) {
      size_t end = at + 1;
      while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '.')) ++end;
      std::string quoted = "\"" + path(code.substr(at + 1, end - at - 1).c_str()) + "\"";
      code.replace(at, end - at, quoted);
      // Continues after the inserted path, so that a '$' inside it is not taken for another name.
      at += quoted.size();
    }
    return code;
  }
  fs::path m_dir;
};

// The three values take 4 + 8 + 1 = 13 bytes. The last one, -1 as 'c', is the byte 0xFF and so
// reads as 255 through 'b', which returns the position to 13; five back from there is 8.
TEST_F(IoLib, FileStreamsReadAndWrite) {
  EXPECT_EQ(run(withPaths("local f = file($a.bin, \"wb+\");"
                          "f.writen(42, 'i'); f.writen(2.5, 'd'); f.writen(-1, 'c');"
                          "print(f.len() + \" \" + f.tell() + \" \" + (f.eos() != null));"
                          "f.seek(0); print(\" \" + f.readn('i') + \" \" + f.readn('d') + \" \" + f.readn('c'));"
                          "f.seek(-1, 'e'); print(\" \" + f.readn('b'));"
                          "f.seek(-5, 'c'); print(\" \" + f.tell());"
                          "print(\" \" + typeof f + \" \" + (f.flush() != null));")),
            "13 13 true 42 2.5 -1 255 8 file true");
  // The script ends with a flush, so the size on disk does not depend on when f is released.
  EXPECT_EQ(fs::file_size(path("a.bin")), 13u);
}

TEST_F(IoLib, AppendModeAddsAtTheEnd) {
  writeFile("log.txt", "ab");
  // Setting f to null drops the last reference and closes the file, so g sees the appended byte.
  // It stands at offset 2, and 99 is the code of 'c'.
  EXPECT_EQ(run(withPaths("local f = file($log.txt, \"ab\"); f.writen('c', 'b'); f = null;"
                          "local g = file($log.txt, \"rb\"); print(g.len());"
                          "g.seek(2); print(\" \" + g.readn('b') + \" \" + (g.eos() != null));")),
            "3 99 true");
  EXPECT_EQ(run(withPaths("local f = file($log.txt, \"r\"); print(f.len());")), "3");
}

// Asking for 100 bytes of a two-byte file returns a blob of length 2 and leaves the stream at its
// end.
TEST_F(IoLib, BlobsGoThroughFiles) {
  EXPECT_EQ(run(withPaths("local b = blob(); b.writen(0x41, 'b'); b.writen(0x42, 'b');"
                          "local f = file($b.bin, \"wb\"); f.writeblob(b); f = null;"
                          "local g = file($b.bin, \"rb\"); local c = g.readblob(100);"
                          "print(c.len() + \" \" + c[0] + \" \" + c[1] + \" \" + (g.eos() != null));")),
            "2 65 66 true");
}

TEST_F(IoLib, OpenFailuresAreScriptErrors) {
  expectAll({
      {"try { file(\"/nonexistent-dir/x\", \"rb\"); } catch (e) print(e);", "cannot open file"},
      {"try { file(\"x.tmp\", \"q\"); } catch (e) print(e);", "cannot open file"},
      {"try { file(1, \"r\"); } catch (e) print(e);", "wrong parameter"},
      {"try { file(\"x.tmp\"); } catch (e) print(e);", "wrong number of parameters"},
      {"try { file(\"x.tmp\", \"r\", 1); } catch (e) print(e);", "wrong number of parameters"},
      {"try { loadfile(\"/nonexistent-dir/x.nut\"); } catch (e) print(e);", "cannot open the file"},
  });
}

TEST_F(IoLib, StandardStreamsAreFiles) {
  EXPECT_EQ(run("print(typeof stdout + \" \" + typeof stdin + \" \" + typeof stderr);"), "file file file");
}

// loadfile only compiles and returns a function, while dofile also runs it. The <- in the script
// creates x in the root table, so the caller can read 5 after f() has run.
TEST_F(IoLib, LoadfileAndDofile) {
  writeFile("s.nut", "x <- 5; return x * 2;");
  writeFile("bad.nut", "local = ;");
  EXPECT_EQ(run(withPaths("local f = loadfile($s.nut); print(typeof f + \" \" + f() + \" \" + x);")), "function 10 5");
  EXPECT_EQ(run(withPaths("print(dofile($s.nut));")), "10");
  EXPECT_EQ(run(withPaths("try { loadfile($bad.nut); } catch (e) print(\"caught\");")), "caught");
}

TEST_F(IoLib, SourceEncodings) {
  writeFile("utf8bom.nut", "\xEF\xBB\xBFreturn \"\xC3\xA9\";");
  // FF FE marks little-endian UTF-16 and FE FF big-endian.
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  // Widens each character to two bytes, low byte first in le and high byte first in be. The
  // characters all lie below 256, so the high byte is zero; it is appended as a char because a
  // "\0" literal would append nothing.
  for (char c : std::string("return \"\xE9\";")) {
    if (static_cast<unsigned char>(c) == 0xE9) {
      le += "\xE9";
      le += '\0';
      be += '\0';
      be += "\xE9";
    } else {
      le += c;
      le += '\0';
      be += '\0';
      be += c;
    }
  }
  writeFile("le.nut", le);
  writeFile("be.nut", be);
  // Only two of the three bytes of the UTF-8 mark are present, so the start matches no known
  // encoding.
  writeFile("broken.nut", "\xEF\xBBxreturn 1;");
  // U+00E9 is C3 A9 in UTF-8, so all three encodings must yield the same two bytes.
  EXPECT_EQ(run(withPaths("print(dofile($utf8bom.nut) + dofile($le.nut) + dofile($be.nut));")),
            "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(run(withPaths("try { dofile($broken.nut); } catch (e) print(e);")), "Unrecognozed ecoding");
}

TEST_F(IoLib, CompiledClosuresRoundTrip) {
  writeFile("src.nut", "local t = 0; for (local i = 1; i <= 4; ++i) t += i; return \"sum \" + t;");
  // The loop adds 1 to 4, so running the stored closure must give the same "sum 10" as its source
  // would.
  EXPECT_EQ(run(withPaths("writeclosuretofile($out.cnut, loadfile($src.nut)); print(dofile($out.cnut));")), "sum 10");
  std::ifstream in(path("out.cnut"), std::ios::binary);
  unsigned char tag[2] = {0, 0};
  in.read(reinterpret_cast<char *>(tag), 2);
  // A compiled stream starts with two FA bytes, which source text here does not.
  EXPECT_EQ(tag[0], 0xFA);
  EXPECT_EQ(tag[1], 0xFA);
  EXPECT_EQ(run(withPaths("try { writeclosuretofile(\"/nonexistent-dir/x.cnut\", function() {}); } catch (e) print(e);")),
            "cannot open the file");
  // The root table stays at index 1 as this for the later sqstd_dofile.
  sq_pushroottable(m_vm);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(m_vm, path("src.nut").c_str(), SQFalse)));
  // Writes the closure that sqstd_loadfile left on top of the stack.
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(m_vm, path("c.cnut").c_str())));
  // Drops the closure and brings the root table back to the top.
  sq_settop(m_vm, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(m_vm, path("c.cnut").c_str(), SQTrue, SQFalse)));
  const SQChar *s = nullptr;
  // The characters belong to the string on the stack, so they are compared before the stack is
  // cleared.
  sq_getstring(m_vm, -1, &s);
  EXPECT_STREQ(s, "sum 10");
  sq_settop(m_vm, 0);
}

TEST_F(IoLib, DamagedCompiledStreamsAreRefused) {
  writeFile("src.nut", "return 3;");
  // Loading the intact stream first shows that the later refusal comes from the cut.
  ASSERT_EQ(run(withPaths("writeclosuretofile($ok.cnut, loadfile($src.nut)); print(dofile($ok.cnut));")), "3");
  std::ifstream in(path("ok.cnut"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  writeFile("cut.cnut", bytes.substr(0, bytes.size() / 2));
  std::string out = run(withPaths("try { loadfile($cut.cnut); print(\"loaded\"); } catch (e) print(\"refused\");"));
  EXPECT_EQ(out, "refused");
  SQInteger top = sq_gettop(m_vm);
  EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(m_vm, path("cut.cnut").c_str(), SQFalse)));
  // A failed load leaves no partial closure on the stack.
  EXPECT_EQ(sq_gettop(m_vm), top);
}

TEST_F(IoLib, CApiLoadAndDo) {
  writeFile("c.nut", "return 7;");
  sq_pushroottable(m_vm);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(m_vm, path("c.nut").c_str(), SQTrue, SQFalse)));
  SQInteger result = 0;
  sq_getinteger(m_vm, -1, &result);
  EXPECT_EQ(result, 7);
  // With a return value requested, the stack holds the root table and the result; without one,
  // only the root table remains.
  EXPECT_EQ(sq_gettop(m_vm), 2);
  sq_settop(m_vm, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(m_vm, path("c.nut").c_str(), SQFalse, SQFalse)));
  EXPECT_EQ(sq_gettop(m_vm), 1);
  EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(m_vm, path("none.nut").c_str(), SQFalse)));
  EXPECT_EQ(sq_gettop(m_vm), 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(m_vm, path("c.nut").c_str(), SQFalse)));
  EXPECT_EQ(sq_gettype(m_vm, -1), OT_CLOSURE);
  sq_settop(m_vm, 0);

  FILE *raw = std::fopen(path("raw.bin").c_str(), "wb+");
  ASSERT_NE(raw, nullptr);
  // SQFalse leaves ownership of the FILE with the test, so releasing the script object does not
  // close it and the test has to call fclose itself.
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(m_vm, raw, SQFalse)));
  SQFILE back = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getfile(m_vm, -1, &back)));
  EXPECT_EQ(back, raw);
  // Pops the file object before raw is closed, so no stack slot refers to a closed FILE.
  sq_settop(m_vm, 0);
  std::fclose(raw);
}

// A host file layer keeping files in memory, as an engine would.
struct MemoryFiles {
  // The map lives for the whole process and is shared by all handles, so each test that uses it
  // clears it first.
  static std::map<std::string, std::string> &files() {
    static std::map<std::string, std::string> f;
    return f;
  }
  // Keeps the name and looks the data up on every call, so several handles can share one file
  // while each has its own position.
  struct Handle {
    std::string name;
    size_t pos = 0;
  };
  // Reading a missing name fails with null as fopen does, 'w' empties the file or creates it, and
  // the returned handle is owned by the caller until close.
  static SQFILE open(const SQChar *path, const SQChar *mode) {
    if (mode[0] == 'r' && !files().count(path)) return nullptr;
    if (mode[0] == 'w') files()[path].clear();
    return new Handle{path, 0};
  }
  static SQInteger read(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    auto *h = static_cast<Handle *>(file);
    std::string &data = files()[h->name];
    // Limits the copy to the bytes left. The subtraction is unsigned, so it relies on the position
    // not lying past the end, which seek and write maintain.
    size_t n = std::min(static_cast<size_t>(size * count), data.size() - h->pos);
    std::copy_n(data.data() + h->pos, n, static_cast<char *>(buffer));
    h->pos += n;
    return static_cast<SQInteger>(n);
  }
  static SQInteger write(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    auto *h = static_cast<Handle *>(file);
    std::string &data = files()[h->name];
    size_t n = static_cast<size_t>(size * count);
    // Grows the file only when the write passes its end; bytes inside it are overwritten in place.
    if (data.size() < h->pos + n) data.resize(h->pos + n);
    std::copy_n(static_cast<const char *>(buffer), n, data.data() + h->pos);
    h->pos += n;
    return static_cast<SQInteger>(n);
  }
  static SQInteger seek(SQFILE file, SQInteger offset, SQInteger origin) {
    auto *h = static_cast<Handle *>(file);
    SQInteger size = static_cast<SQInteger>(files()[h->name].size());
    SQInteger base = origin == SQ_SEEK_SET ? 0 : origin == SQ_SEEK_CUR ? static_cast<SQInteger>(h->pos) : size;
    // The end itself is allowed, as in 4 + 0 for a four-byte file; anything outside returns -1 and
    // leaves the position alone.
    if (base + offset < 0 || base + offset > size) return -1;
    h->pos = static_cast<size_t>(base + offset);
    return 0;
  }
  static SQInteger tell(SQFILE file) { return static_cast<SQInteger>(static_cast<Handle *>(file)->pos); }
  static SQInteger flush(SQFILE) { return 0; }
  // Frees the handle made by open; the contents stay in the map for a later open.
  static SQInteger close(SQFILE file) {
    delete static_cast<Handle *>(file);
    return 0;
  }
  // Reports the end as soon as the position reaches it, whereas C's feof needs a read that ran
  // short first.
  static SQInteger eof(SQFILE file) {
    auto *h = static_cast<Handle *>(file);
    return h->pos >= files()[h->name].size();
  }
};

// The functions are matched to the hook fields by position, so their order has to follow the
// struct.
const SQStdFileHooks kMemoryHooks = {MemoryFiles::open,  MemoryFiles::read,  MemoryFiles::write,
                                     MemoryFiles::seek,  MemoryFiles::tell,  MemoryFiles::flush,
                                     MemoryFiles::close, MemoryFiles::eof,   nullptr};

TEST_F(IoLib, HostFileHooksServeTheFileClassAndLoaders) {
  MemoryFiles::files().clear();
  MemoryFiles::files()["mem:script.nut"] = "return \"from memory\";";
  sqstd_setfilehooks(m_vm, &kMemoryHooks);
  // 0x01020304 is 16909060 and takes 4 bytes. f is released before g opens the same name.
  EXPECT_EQ(run("local f = file(\"mem:data\", \"wb\"); f.writen(0x01020304, 'i'); f = null;"
                "local g = file(\"mem:data\", \"rb\"); print(g.len() + \" \" + g.readn('i'));"
                "print(\" \" + dofile(\"mem:script.nut\"));"),
            "4 16909060 from memory");
  EXPECT_EQ(MemoryFiles::files()["mem:data"].size(), 4u);
  // Shows that the data went to the map and no file of that name appeared on disk.
  EXPECT_FALSE(fs::exists("mem:data"));
  // Passing null goes back to the default file layer, where this name does not exist.
  sqstd_setfilehooks(m_vm, nullptr);
  EXPECT_EQ(run("try { file(\"mem:data\", \"rb\"); } catch (e) print(e);"), "cannot open file");
}

// Writing and loading a closure must both go through the hooks; the two tag bytes in the map
// confirm the compiled form.
TEST_F(IoLib, HostFileHooksCarryCompiledStreams) {
  MemoryFiles::files().clear();
  MemoryFiles::files()["mem:script.nut"] = "return \"from memory\";";
  sqstd_setfilehooks(m_vm, &kMemoryHooks);
  EXPECT_EQ(run("writeclosuretofile(\"mem:out\", loadfile(\"mem:script.nut\")); print(dofile(\"mem:out\"));"),
            "from memory");
  EXPECT_EQ(MemoryFiles::files()["mem:out"].substr(0, 2), "\xFA\xFA");
}

// A host stream class derived from std_stream, declared as an engine does.
class CountingStream : public sqstd::Stream {
 public:
  int64_t read(void *, int64_t) override { return 0; }
  // Accepts everything and only adds up the sizes, so tell reports how many bytes the script has
  // written.
  int64_t write(const void *, int64_t size) override {
    m_written += size;
    return size;
  }
  bool flush() override { return true; }
  int64_t tell() override { return m_written; }
  int64_t len() override { return m_written; }
  bool seek(int64_t, Origin) override { return false; }
  bool isValid() override { return true; }
  bool eos() override { return true; }

 private:
  int64_t m_written = 0;
};

SQInteger countingConstructor(HSQUIRRELVM v) {
  // The pointer is stored as sqstd::Stream, and the release hook casts it back to that same type.
  // Storing another type would make the cast from void pointer wrong.
  sq_setinstanceup(v, 1, static_cast<sqstd::Stream *>(new CountingStream));
  // The instance owns the stream, and this hook frees it when the script object goes away.
  sq_setreleasehook(v, 1, [](SQUserPointer p, SQInteger) -> SQInteger {
    delete static_cast<sqstd::Stream *>(p);
    return 1;
  });
  return 0;
}

TEST_F(IoLib, HostStreamClassesGetTheStreamMethods) {
  // The null entry ends the list.
  const SQRegFunction methods[] = {{"constructor", countingConstructor, 1, "x"}, {nullptr, nullptr, 0, nullptr}};
  sq_pushroottable(m_vm);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_declarestream(m_vm, "counter", reinterpret_cast<SQUserPointer>(0x80000010),
                                              "host_counter", methods, nullptr)));
  // Declaring the class leaves just the root table that was there before.
  EXPECT_EQ(sq_gettop(m_vm), 1);
  sq_settop(m_vm, 0);
  // The class defines only a constructor, so writen comes from the stream base and ends up in
  // write: 4 bytes for 'i' and 8 for 'd' make 12.
  EXPECT_EQ(run("local c = counter(); c.writen(1, 'i'); c.writen(1, 'd'); print(c.tell() + \" \" + (c.eos() != null));"),
            "12 true");
}

}  // namespace
