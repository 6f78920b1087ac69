/*
 * Runs one-line Squirrel scripts against the math and system libraries and compares what they
 * print with fixed text. MathLib and SystemLib name the same fixture class, so the two groups
 * differ only in their test suite name. A script that should raise an error catches it itself and
 * prints proof, since an uncaught one would put "ERROR: " into the output.
 */
#include <cstdlib>

#include "ScriptFixture.h"

namespace {

using MathLib = ScriptFixture;
using SystemLib = ScriptFixture;

TEST_F(MathLib, Functions) {
  // abs works on integers, so -2.7 is cut to -2 and gives 2, while sqrt and floor give floats even
  // for integer arguments.
  expectAll({
      {"print(abs(-5) + \" \" + abs(3) + \" \" + typeof abs(-2.7) + \" \" + abs(-2.7));", "5 3 integer 2"},
      {"print(fabs(-2.5) + \" \" + sqrt(16) + \" \" + floor(2.7) + \" \" + ceil(2.2) + \" \" + pow(2, 10));",
       "2.5 4 2 3 1024"},
      {"print(typeof sqrt(4) + \" \" + typeof floor(1));", "float float"},
      {"print(exp(0) + \" \" + log(1) + \" \" + log10(1000) + \" \" + sin(0) + \" \" + cos(0));", "1 0 3 0 1"},
      {"print((fabs(atan2(1, 1) - PI / 4) < 0.0001) + \" \" + (fabs(atan(1) - PI / 4) < 0.0001));", "true true"},
      {"print((fabs(tan(0)) + fabs(asin(0)) + fabs(acos(1))) < 0.0001);", "true"},
      {"print(typeof PI + \" \" + (RAND_MAX > 0) + \" \" + (fabs(PI - 3.141592) < 0.00001));", "float true true"},
      {"srand(7); local a = rand(); srand(7); local b = rand(); print((a == b) + \" \" + (a >= 0 && a <= RAND_MAX));",
       "true true"},
      {"try { sqrt(\"x\"); } catch (e) print(e != null);", "true"},
  });
}

TEST_F(MathLib, RandIsTheCLibrarys) {
  // Both sides must start from the same seed, because the call that computes the expected value
  // already uses up the first number.
  std::srand(12345);
  int expected = std::rand();
  std::srand(12345);
  EXPECT_EQ(run("print(rand());"), std::to_string(expected));
}

TEST_F(SystemLib, ClockTimeAndDate) {
  // date counts months from 0, so the epoch prints as 1970-0-1. 1970 has 365 days, so 86400 * 365
  // + 3600 * 5 + 61 seconds is day 0 of 1971 at 5:01:01.
  expectAll({
      {"print(typeof time() + \" \" + typeof clock() + \" \" + (time() > 1000000000));", "integer float true"},
      {"local d = date(0, 'u'); print(d.year + \"-\" + d.month + \"-\" + d.day + \" \" + d.hour + \":\" + d.min + \":\" "
       "+ d.sec + \" \" + d.wday + \" \" + d.yday);",
       "1970-0-1 0:0:0 4 0"},
      {"local d = date(86400 * 365 + 3600 * 5 + 61, 'u'); print(d.year + \" \" + d.yday + \" \" + d.hour + \" \" + "
       "d.min + \" \" + d.sec);",
       "1971 0 5 1 1"},
      {"local d = date(); print(d.year >= 2020);", "true"},
      {"try { date(0, 'x'); } catch (e) print(e != null);", "true"},
  });
}

TEST_F(SystemLib, EnvironmentAndFiles) {
  // The last argument 1 overwrites a value the environment may already hold.
  setenv("SQSTD_TEST_VALUE", "hello", 1);
  unsetenv("SQSTD_TEST_MISSING");
  expectAll({
      {"print(getenv(\"SQSTD_TEST_VALUE\"));", "hello"},
      {"print(getenv(\"SQSTD_TEST_MISSING\") == null);", "true"},
      {"print(system(\"exit 0\"));", "0"},
      {"local f = file(\"sys_a.tmp\", \"wb\"); f.writen(1, 'b'); f = null;"
       "rename(\"sys_a.tmp\", \"sys_b.tmp\"); local g = file(\"sys_b.tmp\", \"rb\"); print(g.len()); g = null;"
       "remove(\"sys_b.tmp\");"
       "try { remove(\"sys_b.tmp\"); } catch (e) print(\" \" + e);",
       "1 remove() failed"},
      {"try { rename(\"sys_missing.tmp\", \"sys_c.tmp\"); } catch (e) print(e);", "rename() failed"},
  });
}

}  // namespace
