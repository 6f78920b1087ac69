#pragma once
// Regular expressions of the string library, matching as the reference
// library does.
//
// Syntax: literals, '\' quoting the next character, '.', '^' (start of the
// searched range), '$' (its end), '|', capturing '(...)' and non-capturing
// '(?:...)' groups, bracket classes with ranges and negation, the closures
// * + ? {n} {n,} {n,m}, the escapes \t \n \r \f, the predefined classes
// \l \u \a \A \w \W \s \S \d \D \x \X \c \C \p \P (usable inside brackets
// too) and the word boundaries \b \B.
//
// Matching never backtracks. Elements match in order from a start position;
// an alternation takes its first branch that matches. A closure followed by
// more pattern takes one repetition, then stops as soon as the element after
// it would match there (a lookahead of that one element), or when it reaches
// its maximum or its element fails; a closure last in the pattern takes as
// many repetitions as it can. A lookahead at an element that can match empty
// (a closure with no minimum) would always succeed and is skipped. Captures:
// a group records its first pass only; a group that served as a closure's
// lookahead is not recorded; a group that took no part has no bounds. A
// search tries each start position in turn.
//
// Matching recurses only as deep as the pattern nests, and compile bounds the
// pattern's size and nesting. Texts are byte ranges; NUL bytes are ordinary.

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sqstd {

class Regex {
 public:
  Regex() = default;
  // The compiled tree points into itself: a Regex stays where it was made.
  Regex(const Regex &) = delete;
  Regex &operator=(const Regex &) = delete;

  // Compiles the pattern. On failure returns false, error() names the fault
  // (the reference library's texts) and the object matches nothing until a
  // later compile succeeds.
  bool compile(std::string_view pattern);
  // Static text of the last compile failure, or null after a success.
  const char *error() const { return m_error; }

  // Finds the first match inside [begin, end). On success fills the bounds of
  // the whole match; captures are then available through capture().
  bool search(const char *begin, const char *end, const char **matchBegin, const char **matchEnd);
  // True when a match from begin reaches exactly end.
  bool matchAll(const char *begin, const char *end);

  // Number of captures including the whole match (capture 0).
  int captureCount() const { return m_groups + 1; }
  // Bounds of capture n of the last successful search or match, as offsets
  // from that text's begin. False for an index out of range; a group that
  // took no part in the match gives -1 for both bounds.
  bool capture(int n, int64_t *begin, int64_t *end) const;

 private:
  struct Node {
    enum Kind : uint8_t { Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Group, Seq, Repeat };
    Kind kind = Seq;
    unsigned char c = 0;
    int set = 0;        // Set: index into m_sets
    int capture = -1;   // Group: capture number, -1 for (?:...)
    int min = 0;        // Repeat bounds; max -1 for none
    int max = -1;
    const Node *follow = nullptr;  // the element after this one, null when last in the pattern
    std::vector<Node> kids;        // Group: alternatives (each a Seq); Seq: elements; Repeat: one
  };
  class Parser;

  void link(Node &node, const Node *follow);
  static bool canBeEmpty(const Node &node);
  bool matchNode(const Node &node, size_t pos, bool probe, size_t *end);
  bool run(size_t start);

  Node m_root;
  std::vector<std::bitset<256>> m_sets;
  int m_groups = 0;
  bool m_compiled = false;
  const char *m_error = "no pattern compiled";

  // State of the current run.
  const unsigned char *m_text = nullptr;
  size_t m_len = 0;
  std::vector<int64_t> m_caps;       // begin, end per capture; -1 when none
  std::vector<uint8_t> m_spoiled;    // per capture: used as a lookahead in this attempt
};

}  // namespace sqstd
