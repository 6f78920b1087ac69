/*
 * Tests the C functions around the matcher: compile a handle, search or match with it, read its
 * groups and free it. Positions come back as pointers into the caller's text, so that text must
 * outlive their use.
 */
#include <gtest/gtest.h>

#include <string>

#include "sqstdstring.h"

namespace {

TEST(RexApi, CompileSearchAndSubExpressions) {
  const SQChar *error = nullptr;
  SQRex *rex = sqstd_rex_compile("(\\d+) ([a-zA-Z]+)(\\p)", &error);
  ASSERT_NE(rex, nullptr);
  EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 4);
  const char *text = "stuff 123 Test;";
  const SQChar *b = nullptr, *e = nullptr;
  ASSERT_TRUE(sqstd_rex_search(rex, text, &b, &e));
  EXPECT_EQ(std::string(b, e), "123 Test;");
  SQRexMatch m;
  ASSERT_TRUE(sqstd_rex_getsubexp(rex, 2, &m));
  // The group is a pointer and a length with no terminator of its own, since the text goes on with
  // ";".
  EXPECT_EQ(std::string(m.begin, static_cast<size_t>(m.len)), "Test");
  EXPECT_FALSE(sqstd_rex_getsubexp(rex, 4, &m));
  EXPECT_FALSE(sqstd_rex_getsubexp(rex, -1, &m));
  sqstd_rex_free(rex);
}

TEST(RexApi, MatchAndSearchRange) {
  SQRex *rex = sqstd_rex_compile("^[a-c]+$", nullptr);
  ASSERT_NE(rex, nullptr);
  EXPECT_TRUE(sqstd_rex_match(rex, "abcab"));
  EXPECT_FALSE(sqstd_rex_match(rex, "abd"));
  const char *text = "xxabcxx";
  const SQChar *b, *e;
  EXPECT_FALSE(sqstd_rex_searchrange(rex, text, text + 7, &b, &e));
  // Both anchors apply to the range and not to the text around it, so "abc" matches although an x
  // stands on either side.
  ASSERT_TRUE(sqstd_rex_searchrange(rex, text + 2, text + 5, &b, &e));
  EXPECT_EQ(b, text + 2);
  EXPECT_EQ(e, text + 5);
  sqstd_rex_free(rex);
}

TEST(RexApi, FailuresGiveNullAndAText) {
  const SQChar *error = nullptr;
  EXPECT_EQ(sqstd_rex_compile("a(b", &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "expected paren");
  // The error pointer is optional, and a null one still gives a null handle.
  EXPECT_EQ(sqstd_rex_compile("[", nullptr), nullptr);
  SQRexMatch m;
  EXPECT_FALSE(sqstd_rex_getsubexp(nullptr, 0, &m));
  sqstd_rex_free(nullptr);
}

TEST(RexApi, UnmatchedSubExpressionHasNoBegin) {
  SQRex *rex = sqstd_rex_compile("(a)|(b)", nullptr);
  ASSERT_NE(rex, nullptr);
  const SQChar *b, *e;
  ASSERT_TRUE(sqstd_rex_search(rex, "b", &b, &e));
  SQRexMatch m;
  // An unused group is a success with a null begin, so callers must test begin before using it.
  ASSERT_TRUE(sqstd_rex_getsubexp(rex, 1, &m));
  EXPECT_EQ(m.begin, nullptr);
  EXPECT_EQ(m.len, 0);
  sqstd_rex_free(rex);
}

}  // namespace
