#pragma once
// Regular expressions of the string library.
//
// Syntax: literals, '\' quoting the next character, '.', '^' (start of the
// searched range), '$' (its end), '|', capturing '(...)' and non-capturing
// '(?:...)' groups, bracket classes with ranges and negation, the greedy
// closures * + ? {n} {n,} {n,m}, the escapes \t \n \r \f, the predefined
// classes \l \u \a \A \w \W \s \S \d \D \x \X \c \C \p \P (usable inside
// brackets too) and the word boundaries \b \B.
//
// A pattern compiles to a small instruction list run by a backtracking
// matcher that remembers every (instruction, position) pair it has already
// explored. A pair that failed once fails again, so the matcher never
// revisits it: a search takes at most instructions x (text length + 1) steps
// and empty loops such as (a*)* terminate. Among all matches starting at the
// leftmost position the first in greedy priority order is reported.
//
// Texts are byte ranges; NUL bytes are ordinary characters.

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sqstd {

class Regex {
 public:
  // Compiles the pattern. On failure returns false, error() names the fault
  // and the object matches nothing until a later compile succeeds.
  bool compile(std::string_view pattern);
  // Static text of the last compile failure, or null after a success.
  const char *error() const { return m_error; }

  // Finds the first match inside [begin, end). On success fills the bounds of
  // the whole match; captures are then available through capture().
  bool search(const char *begin, const char *end, const char **matchBegin, const char **matchEnd);
  // True when the whole of [begin, end) matches.
  bool matchAll(const char *begin, const char *end);

  // Number of captures including the whole match (capture 0).
  int captureCount() const { return m_groups + 1; }
  // Bounds of capture n of the last successful search or match, as offsets
  // from that text's begin. False for an index out of range; a group that took
  // no part in the match gives -1 for both bounds.
  bool capture(int n, int64_t *begin, int64_t *end) const;

 private:
  enum class Op : uint8_t { Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Split, Jump, Save, Match };
  struct Inst {
    Op op;
    unsigned char c = 0;
    int x = 0;  // Set: set index; Split/Jump: target; Save: capture slot
    int y = 0;  // Split: the second, less preferred target
  };
  struct Node;
  class Parser;

  int emit(const Node &node);
  int add(Inst inst);
  bool run(const char *begin, const char *end, bool whole);
  bool tryAt(size_t start, bool whole);
  void computeFirstBytes();

  std::vector<Inst> m_prog;
  std::vector<std::bitset<256>> m_sets;
  int m_groups = 0;
  const char *m_error = "no pattern compiled";
  bool m_tooBig = false;
  std::bitset<256> m_firstBytes;  // bytes that can start a match, when m_filterStarts
  bool m_filterStarts = false;

  // State of the current run.
  const unsigned char *m_text = nullptr;
  size_t m_len = 0;
  std::vector<int64_t> m_caps;
  std::vector<uint64_t> m_visited;
  size_t m_highPos = 0;
  struct Job {
    int pc;       // instruction, or -1 - slot for a capture restore
    int64_t pos;  // position, or the value to restore
  };
  std::vector<Job> m_jobs;
};

}  // namespace sqstd
