/*
 * Drives the script-side blob class, the byte swapping functions and the small C interface to
 * blobs. Most cases pair a script with the text it must print, and errors are caught inside the
 * script so that their message becomes that text. Numbers pass through writen and readn under a
 * type letter, with a seek back to the start in between, because reading and writing share one
 * position. The last test works on the VM stack directly.
 */
#include "ScriptFixture.h"

namespace {

using BlobLib = ScriptFixture;

// A new blob starts at position 0, so an empty one is already at its end, while blob(4) has bytes
// left and eos gives null.
TEST_F(BlobLib, StreamBasics) {
  expectAll({
      {"local b = blob(); print(b.len() + \" \" + b.tell() + \" \" + (b.eos() != null));", "0 0 true"},
      {"local b = blob(4); print(b.len() + \" \" + b.tell() + \" \" + (b.eos() == null));", "4 0 true"},
      {"print(typeof blob(1));", "blob"},
      {"local b = blob(); print(b.flush() != null);", "true"},
  });
}

// The six integer letters take 8, 4, 2, 2, 1 and 1 bytes, and the floats 4 and 8, which makes 30.
// Values are cut to their width: -2 reads back as 65534 through 'w' and 254 through 'b', and the
// low 32 bits of 0x1FFFFFFFF are all ones, so 'i' gives -1.
TEST_F(BlobLib, EveryTypeLetterRoundTrips) {
  expectAll({
      {"local b = blob();"
       "foreach (t in ['l','i','s','w','c','b']) b.writen(-2, t);"
       "b.writen(1.5, 'f'); b.writen(0.25, 'd');"
       "print(b.len() + \":\");"
       "b.seek(0);"
       "foreach (t in ['l','i','s','w','c','b','f','d']) print(\" \" + b.readn(t));",
       "30: -2 -2 -2 65534 -2 254 1.5 0.25"},
      {"local b = blob(); b.writen(0x123456789AB, 'l'); b.seek(0); print(b.readn('l') == 0x123456789AB);", "true"},
      {"local b = blob(); b.writen(0x1FFFFFFFF, 'i'); b.seek(0); print(b.readn('i'));", "-1"},
      {"local b = blob(); b.writen(7, 'f'); b.seek(0); print(typeof b.readn('f'));", "float"},
  });
}

// Without an origin, seek counts from the beginning. Storing 300 in a byte keeps 300 - 256 = 44. A
// clone has bytes of its own, so writing c[0] leaves a[0] at 7.
TEST_F(BlobLib, SeekModesAndIndexing) {
  expectAll({
      {"local b = blob(10); b.seek(-2, 'e'); print(b.tell()); b.seek(-3, 'c'); print(\" \" + b.tell());"
       "b.seek(4, 'b'); print(\" \" + b.tell()); b.seek(1); print(\" \" + b.tell());",
       "8 5 4 1"},
      {"local b = blob(3); b[1] = 300; print(b[1]); foreach (i, x in b) print(\" \" + i + \"=\" + x);", "44 0=0 1=44 2=0"},
      // resize past the length only reserves; shrinking cuts the length
      {"local b = blob(2); b.resize(5); print(b.len()); b.resize(1); print(\" \" + b.len() + \" \" + b.tell());",
       "2 1 0"},
      {"local a = blob(2); a[0] = 7; local c = clone a; c[0] = 9; print(a[0] + \" \" + c[0]);", "7 9"},
  });
}

// Swapping 0x0102 gives 0x0201, which is 513. In the mixed blob the bytes are 02 01 06 05 04 03 on
// a little-endian host; swapping pairs gives 01 02 05 06 03 04, read back as 513, 1541 and 1027.
TEST_F(BlobLib, SwapsAndCasts) {
  expectAll({
      {"print(swap2(0x0102) + \" \" + swap4(0x01020304) + \" \" + castf2i(1.0));", "513 67305985 1065353216"},
      {"print(casti2f(1065353216) == 1.0);", "true"},
      {"print(swapfloat(swapfloat(2.5)) == 2.5);", "true"},
      {"local b = blob(); b.writen(0x0102, 'w'); b.writen(0x03040506, 'i'); b.swap2(); b.seek(0);"
       "print(b.readn('w') + \" \" + b.readn('w') + \" \" + b.readn('w'));",
       "513 1541 1027"},
      {"local b = blob(); b.writen(0x01020304, 'i'); b.swap4(); b.seek(0); print(b.readn('i'));", "67305985"},
  });
}

// readblob returns what is left when asked for more, so a request for 10 yields the 2 bytes
// present.
TEST_F(BlobLib, BlobsMoveBetweenStreams) {
  expectAll({
      {"local a = blob(); a.writen('h', 'b'); a.writen('i', 'b');"
       "local b = blob(); b.writeblob(a); b.seek(0);"
       "local c = b.readblob(10); print(c.len() + \" \" + c[0] + \" \" + c[1]);",
       "2 104 105"},
  });
}

// A bad seek offset returns -1 and keeps the position, but an unknown origin throws. A float index
// is truncated, so b[1.9] reads b[1]. Writing a blob into itself at its end appends the original 3
// bytes once and gives length 6.
TEST_F(BlobLib, ErrorsAreScriptErrors) {
  expectAll({
      {"try { local x = blob(2)[5]; } catch (e) print(e);", "the index '5' does not exist"},
      {"try { blob(2)[-1] = 1; } catch (e) print(e);", "the index '-1' does not exist"},
      {"try { blob(-1); } catch (e) print(e);", "cannot create blob with negative size"},
      {"try { blob(4).readn('z'); } catch (e) print(e);", "invalid format"},
      {"try { blob(2).readn('i'); } catch (e) print(e);", "io error"},
      {"local b = blob(2); b.seek(1); print(b.seek(3) + \" \" + b.seek(-1) + \" \" + b.tell() + \" \" + b.seek(2));",
       "-1 -1 1 0"},
      {"local r = blob(2); r.resize(10); print(r.len()); try { r[5]; } catch (e) print(\" \" + e);",
       "2 the index '5' does not exist"},
      {"local b = blob(3); b[1] = 7; b.seek(0, 'e'); print(b[1.9] + \" \" + b.writeblob(b) + \" \" + b.len());", "7 3 6"},
      {"try { blob(2).readblob(0); } catch (e) print(e);", "no data left to read"},
      {"try { blob(2).readblob(-1); } catch (e) print(e);", "invalid size"},
      {"print(swap4(0x80) + \" \" + swap2(0x0102) + \" \" + swap2(0x80));", "2147483648 513 32768"},
      {"try { \"abc\"[-1]; } catch (e) print(e);", "the index '-1' does not exist"},
      // sizes past what memory can hold are script errors
      {"try { blob(1 << 40); } catch (e) print(e);", "blob too big"},
      {"try { blob(2).resize(1 << 40); } catch (e) print(e);", "blob too big"},
      {"local b = blob(2); b.seek(2); b.writen(1, 'b'); print(b.len());", "3"},
      {"try { blob(2).seek(0, 'x'); } catch (e) print(e);", "invalid origin"},
      {"try { blob(0).readblob(4); } catch (e) print(e);", "no data left to read"},
      {"try { blob(2).resize(-1); } catch (e) print(e);", "resize failed"},
  });
}

TEST_F(BlobLib, CApiCreatesAndReadsBlobs) {
  // On success the new blob instance stays on the stack and the result points at its bytes;
  // sqstd_getblob must then hand out that same pointer, not a copy.
  SQUserPointer data = sqstd_createblob(m_vm, 3);
  ASSERT_NE(data, nullptr);
  static_cast<unsigned char *>(data)[2] = 9;
  SQUserPointer again = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(m_vm, -1, &again)));
  EXPECT_EQ(again, data);
  EXPECT_EQ(sqstd_getblobsize(m_vm, -1), 3);
  // Puts a non-blob on top so that index -1 now exercises the failure results.
  sq_pushinteger(m_vm, 5);
  EXPECT_EQ(sqstd_getblobsize(m_vm, -1), -1);
  EXPECT_TRUE(SQ_FAILED(sqstd_getblob(m_vm, -1, &again)));
  // Emptying the stack first lets the last check show that a failed creation pushes nothing.
  sq_settop(m_vm, 0);
  EXPECT_EQ(sqstd_createblob(m_vm, -1), nullptr);
  EXPECT_EQ(sq_gettop(m_vm), 0);
}

}  // namespace
