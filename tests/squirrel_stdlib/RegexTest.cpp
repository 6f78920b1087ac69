/*
 * Tests the pattern matcher sqstd::Regex directly, without a VM. A test compiles a pattern, runs
 * search or matchAll over a begin and end pointer, and then reads group positions with capture.
 * The tables fix a matcher that does not backtrack, so several expected results differ from those
 * of Perl-style engines. The last tests cover reuse of one object and random patterns.
 */
#include "squirrel/stdlib/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SearchCase {
  const char *pattern;
  const char *text;
  const char *found;  // the matched text, or null when nothing matches
};

std::string searchText(const char *pattern, const std::string &text, bool *ok) {
  sqstd::Regex rex;
  *ok = rex.compile(pattern);
  if (!*ok) return "<compile error>";
  const char *b = nullptr;
  const char *e = nullptr;
  if (!rex.search(text.data(), text.data() + text.size(), &b, &e)) return "<none>";
  return std::string(b, e);
}

TEST(Regex, SearchFindsTheFirstMatchWithoutBacktracking) {
  // A closure looks ahead to the next element only after it has taken a pass. On "aaa", "a+a"
  // takes one a, sees that the next a fits and stops, giving "aa". On "ac", the .* of "a.*c" takes
  // the c as its first pass, so nothing is left for the final c and the search fails. A capital
  // class letter is the opposite of its small one, and a minus that is escaped or last in a set
  // stands for itself.
  const SearchCase cases[] = {
      {"abc", "xxabcxx", "abc"},
      {"a.c", "a\nc", "a\nc"},
      {"[a-zA-Z]+", "123 Test;", "Test"},
      {"^ab", "abab", "ab"},
      {"^b", "ab", nullptr},
      {"b$", "abab", "b"},
      {"a$", "ab", nullptr},
      {"a*", "bbb", ""},
      {"a+", "baaab", "aaa"},
      {"ba?c", "bcbac", "bc"},
      {"a{2}", "aaaa", "aa"},
      {"a{2,}", "aaaa", "aaaa"},
      {"a{1,3}", "aaaa", "aaa"},
      {"a{0}b", "ab", "b"},
      {"x*ab", "xxab", "xxab"},
      // a closure followed by more pattern stops where the next element matches
      {"a*ab", "aaab", "aab"},
      {"a.*c", "zabcbbc", "abc"},
      {"a+a", "aaa", "aa"},
      {"a.*c", "ac", nullptr},
      {"a+\\d*b", "aab", "aab"},
      // an alternation takes its first branch that matches, for good
      {"(a|ab)c", "abc", nullptr},
      {"(ab|a)c", "abc", "abc"},
      {"cat|dog", "hotdog", "dog"},
      {"a|", "b", ""},
      {"\\d+", "ab 42 cd", "42"},
      {"\\D+", "12ab3", "ab"},
      {"\\w+", "  foo_1 ", "foo_1"},
      {"\\W", "ab-c", "-"},
      {"\\s+", "a \t\nb", " \t\n"},
      {"\\S+", "  xy ", "xy"},
      {"\\a+", "12abC3", "abC"},
      {"\\A+", "ab12c", "12"},
      {"\\l+", "ABcdE", "cd"},
      {"\\u+", "abCDe", "CD"},
      {"\\x+", "zz0fAgz", "0fA"},
      {"\\X+", "0fzzA", "zz"},
      {"\\p+", "ab;,!cd", ";,!"},
      {"\\P+", ";;ab;", "ab"},
      {"\\c", "ab\x01", "\x01"},
      {"\\C+", "\x01xy\x02", "xy"},
      {"\\t\\n\\r\\f", "a\t\n\r\fb", "\t\n\r\f"},
      {"\\.\\*\\\\", "x.*\\y", ".*\\"},
      {"\\bfoo\\b", "afoo foo", "foo"},
      {"\\Boo", "oo foo", "oo"},
      {"[^0-9]+", "12ab34", "ab"},
      {"[\\d_]+", "ab1_2c", "1_2"},
      {"[a\\-z]+", "b-az", "-az"},
      {"[a-]+", "x-a-", "-a-"},
      {"(?:ab)+", "xababx", "abab"},
      {"(a*)*b", "aaab", "aaab"},
      {"(a|b)*c", "ababc", "ababc"},
      {"colou?r", "the color", "color"},
  };
  for (const SearchCase &c : cases) {
    bool ok = false;
    std::string got = searchText(c.pattern, c.text, &ok);
    // Stops the whole table at a pattern that does not compile, because the text returned then
    // would be a marker and no search result.
    ASSERT_TRUE(ok) << c.pattern;
    EXPECT_EQ(got, c.found ? c.found : "<none>") << "pattern " << c.pattern << " text " << c.text;
  }
}

TEST(Regex, CapturesAreNumberedByOpeningParenthesis) {
  sqstd::Regex rex;
  // The space before (\p) matters: it is what the closure [a-zA-Z]+ looks ahead to, so the last
  // group is matched normally and recorded.
  ASSERT_TRUE(rex.compile("(\\d+) ([a-zA-Z]+) (\\p)"));
  // The count includes group 0, the whole match, so three pairs of parentheses give 4 and the
  // valid indexes are 0 to 3.
  EXPECT_EQ(rex.captureCount(), 4);
  std::string text = "stuff 123 Test ;";
  const char *b, *e;
  ASSERT_TRUE(rex.search(text.data(), text.data() + text.size(), &b, &e));
  std::vector<std::string> parts;
  for (int i = 0; i < rex.captureCount(); ++i) {
    int64_t cb, ce;
    ASSERT_TRUE(rex.capture(i, &cb, &ce));
    // capture gives offsets from the start of the searched range, with the end exclusive. "Test"
    // is at 10 to 14, so substr gets position 10 and length 4.
    parts.push_back(text.substr(static_cast<size_t>(cb), static_cast<size_t>(ce - cb)));
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"123 Test ;", "123", "Test", ";"}));
  int64_t cb, ce;
  EXPECT_FALSE(rex.capture(4, &cb, &ce));
  EXPECT_FALSE(rex.capture(-1, &cb, &ce));
}

TEST(Regex, UnusedGroupsAndNonCapturingGroups) {
  sqstd::Regex rex;
  // (?:x) takes no number, so (a) is group 1 and (b) is group 2.
  ASSERT_TRUE(rex.compile("(?:x)(a)|(b)"));
  EXPECT_EQ(rex.captureCount(), 3);
  std::string text = "b";
  const char *b, *e;
  ASSERT_TRUE(rex.search(text.data(), text.data() + 1, &b, &e));
  int64_t cb, ce;
  // A group that took no part in the match is still a valid index: capture succeeds and reports -1
  // for both ends. Only an index out of range makes it fail.
  ASSERT_TRUE(rex.capture(1, &cb, &ce));
  EXPECT_EQ(cb, -1);
  EXPECT_EQ(ce, -1);
  ASSERT_TRUE(rex.capture(2, &cb, &ce));
  EXPECT_EQ(cb, 0);
  EXPECT_EQ(ce, 1);
}

// A repeated group keeps its first pass; a group that served as a closure's
// lookahead is not recorded.
TEST(Regex, GroupsRecordTheirFirstPassOnly) {
  struct Case {
    const char *pattern;
    const char *text;
    int group;
    int64_t begin, end;
  } cases[] = {
      {"(ab)+", "ababab", 1, 0, 2},
      {"(\\w)+", "abc", 1, 0, 1},
      {"([0-9]+)(x)", "42x", 1, 0, 2},
      {"([0-9]+)(x)", "42x", 2, -1, -1},
      {"([0-9]+)x(y)", "42xy", 2, 3, 4},
  };
  // The last two cases belong together. In "([0-9]+)(x)" the group (x) is itself the lookahead and
  // stays at -1, while in "([0-9]+)x(y)" the plain x takes that role and (y) is recorded at 3 to
  // 4.
  for (const Case &c : cases) {
    sqstd::Regex rex;
    ASSERT_TRUE(rex.compile(c.pattern));
    std::string text = c.text;
    const char *b, *e;
    ASSERT_TRUE(rex.search(text.data(), text.data() + text.size(), &b, &e)) << c.pattern;
    int64_t cb, ce;
    ASSERT_TRUE(rex.capture(c.group, &cb, &ce));
    EXPECT_EQ(cb, c.begin) << c.pattern << " group " << c.group;
    EXPECT_EQ(ce, c.end) << c.pattern << " group " << c.group;
  }
}

TEST(Regex, MatchAllRequiresTheWholeText) {
  struct Case {
    const char *pattern;
    const char *text;
    bool matches;
  } cases[] = {
      {"abc", "abc", true},     {"abc", "abcd", false}, {"a|ab", "ab", false},  {"\\d+", "123", true},
      {"\\d+", "12a", false},   {"a*", "", true},       {"", "", true},         {"", "x", false},
      {"(a|b)*", "abba", true}, {"x{2,3}", "xxxx", false}, {"[^a]*", "bcd", true},
  };
  // matchAll does not try another branch to reach the end of the text: "a|ab" on "ab" settles for
  // a, leaves b over and fails. The empty pattern therefore matches just the empty text.
  for (const Case &c : cases) {
    sqstd::Regex rex;
    ASSERT_TRUE(rex.compile(c.pattern)) << c.pattern;
    std::string t = c.text;
    EXPECT_EQ(rex.matchAll(t.data(), t.data() + t.size()), c.matches) << c.pattern << " on " << c.text;
  }
}

TEST(Regex, BadPatternsAreRefusedWithAText) {
  struct Case {
    const char *pattern;
    const char *error;
  } bad[] = {
      {"(ab", "expected paren"},   {"ab)", "unexpected character"}, {"a)", "unexpected character"},
      {"[ab", "letter expected"},  {"[]", "empty class"},           {"[^]", "empty class"},
      {"[z-a]", "invalid range"},  {"[\\d-z]", "invalid range"},    {"a{2", ", or } expected"},
      {"a{x}", "number expected"}, {"a{3,2}", "invalid range"},     {"*a", "nothing to repeat"},
      {"a|+", "nothing to repeat"}, {"\\", "letter expected"},      {"a{99999}", "repeat count too large"},
      {"{", "nothing to repeat"},
  };
  for (const Case &c : bad) {
    const char *p = c.pattern;
    sqstd::Regex rex;
    EXPECT_FALSE(rex.compile(p)) << p;
    ASSERT_NE(rex.error(), nullptr) << p;
    EXPECT_STREQ(rex.error(), c.error) << p;
    std::string t = "abc";
    const char *b, *e;
    // After a refused pattern the object can still be searched, and it reports no match.
    EXPECT_FALSE(rex.search(t.data(), t.data() + 3, &b, &e));
  }
}

TEST(Regex, TextsWithNulBytesAndPathologicalPatterns) {
  sqstd::Regex rex;
  ASSERT_TRUE(rex.compile("a.b"));
  // The explicit length 4 keeps the bytes after the NUL, where the constructor without a length
  // would stop. The dot has to match the NUL itself for the match to begin at 1.
  std::string t("xa\0b", 4);
  const char *b, *e;
  ASSERT_TRUE(rex.search(t.data(), t.data() + t.size(), &b, &e));
  EXPECT_EQ(b - t.data(), 1);

  // Nested closures never backtrack: each start position is one pass.
  ASSERT_TRUE(rex.compile("(a*)*(a*)*$x"));
  // No character can follow the end of the text, so the x after $ makes each of the 5000 starts
  // fail. An engine that tried every way of dividing the a's between the closures would not finish
  // in reasonable time.
  std::string many(5000, 'a');
  EXPECT_FALSE(rex.search(many.data(), many.data() + many.size(), &b, &e));
  // Compiling again on the same object replaces its earlier pattern.
  ASSERT_TRUE(rex.compile("(a|aa)+b"));
  EXPECT_FALSE(rex.matchAll(many.data(), many.data() + many.size()));
}

TEST(Regex, SearchOfASubrangeTreatsItsStartAsTheBeginning) {
  sqstd::Regex rex;
  ASSERT_TRUE(rex.compile("^\\d"));
  std::string t = "ab12";
  const char *b, *e;
  EXPECT_FALSE(rex.search(t.data(), t.data() + 4, &b, &e));
  // The anchor ^ holds at the first pointer passed in, here the 1 at offset 2, although "ab" lies
  // before it in memory.
  ASSERT_TRUE(rex.search(t.data() + 2, t.data() + 4, &b, &e));
  EXPECT_EQ(b - t.data(), 2);
}

}  // namespace

namespace {

// Later runs on the same object, from other offsets or on other texts, start
// from clean captures.
TEST(Regex, RepeatedSearchesOnOneObjectStayCorrect) {
  sqstd::Regex rex;
  ASSERT_TRUE(rex.compile("(\\d+)x?"));
  std::string text;
  // Builds "ab0 ab1x ab2x ab3 " and so on, so the optional x is present after some numbers and
  // absent after others.
  for (int i = 0; i < 200; ++i) text += "ab" + std::to_string(i) + (i % 3 ? "x " : " ");
  const char *at = text.data();
  const char *end = text.data() + text.size();
  int found = 0;
  const char *b, *e;
  while (rex.search(at, end, &b, &e)) {
    int64_t cb, ce;
    ASSERT_TRUE(rex.capture(1, &cb, &ce));
    // The offsets count from this search's own start, so they are added to at and must be used
    // before at moves on. The pattern needs at least one digit, so each match moves at forward and
    // the loop ends.
    EXPECT_EQ(std::string(at + cb, static_cast<size_t>(ce - cb)), std::to_string(found));
    ++found;
    at = e;
  }
  EXPECT_EQ(found, 200);
  // A much shorter text follows, so positions left from the long one would show up as a wrong
  // result.
  std::string shortText = "zz7";
  ASSERT_TRUE(rex.search(shortText.data(), shortText.data() + 3, &b, &e));
  EXPECT_EQ(b - shortText.data(), 2);
  EXPECT_TRUE(rex.matchAll(shortText.data() + 2, shortText.data() + 3));
  EXPECT_FALSE(rex.matchAll(shortText.data(), shortText.data() + 3));
}

}  // namespace

namespace {

// Random patterns over the metacharacters: each either compiles or is
// refused with a text, and running it never misbehaves.
TEST(Regex, RandomPatternsCompileOrFailCleanly) {
  const std::string alphabet = "ab.^$|()?:*+{}0123,[]-\\dwbB";
  // The fixed seed gives the same 3000 patterns on every run, so a failure can be repeated. The
  // unsigned multiplication wraps around by definition.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  std::string text = "aab ba-b 123 ab";
  for (int i = 0; i < 3000; ++i) {
    std::string pattern;
    // Lengths run from 0 to 11, so the empty pattern can occur too.
    int len = static_cast<int>(next() % 12);
    for (int k = 0; k < len; ++k) pattern += alphabet[next() % alphabet.size()];
    sqstd::Regex rex;
    if (!rex.compile(pattern)) {
      ASSERT_NE(rex.error(), nullptr) << pattern;
      continue;
    }
    const char *b, *e;
    if (rex.search(text.data(), text.data() + text.size(), &b, &e)) {
      ASSERT_LE(text.data(), b) << pattern;
      ASSERT_LE(b, e) << pattern;
      ASSERT_LE(e, text.data() + text.size()) << pattern;
    }
    // The result is ignored, as there is no expected value for a random pattern; the call just has
    // to return.
    rex.matchAll(text.data(), text.data() + text.size());
  }
}

}  // namespace
