/*
 * Compiles a regular expression into a tree of nodes and matches it by recursion without
 * backtracking. The parser builds groups of alternative sequences, link gives each node a pointer
 * to what follows it, and search or matchAll set the text and call run for a start position. Once
 * an alternative or a repeat has settled on an end it is not retried, so (a|ab)c does not match
 * abc. Captures are kept in m_caps as offsets into the text, with group 0 as the whole match, for
 * capture to read afterwards. compile must succeed before a search can.
 */
#include "squirrel/stdlib/Regex.h"

#include <cctype>
#include <cstring>

namespace sqstd {

namespace {

// Bounds that keep matching within the host stack: counted repeats up to this
// count, patterns up to this many nodes and groups nested this deep.
constexpr int kMaxRepeat = 0xFFFE;
constexpr int kMaxNodes = 4000;
constexpr int kMaxNesting = 200;

bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

}  // namespace

class Regex::Parser {
 public:
  Parser(Regex &rex, std::string_view pattern) : m_rex(rex), m_p(pattern.data()), m_end(pattern.data() + pattern.size()) {}

  // The root is a group with capture 0, so the whole match is recorded like that of any capturing
  // group. A character left over here can only be an unmatched closing parenthesis, since sequence
  // stops at nothing else that alternation does not consume.
  bool parse(Node &root) {
    root.kind = Node::Group;
    root.capture = 0;
    if (!alternation(root)) return false;
    if (m_p != m_end) return fail("unexpected character");
    return true;
  }

 private:
  bool fail(const char *msg) {
    if (!m_rex.m_error) m_rex.m_error = msg;
    return false;
  }
  bool more() const { return m_p < m_end; }
  bool count() {
    if (++m_nodes > kMaxNodes) return fail("expression too complex");
    return true;
  }

  // The alternatives of a group, each a sequence.
  bool alternation(Node &group) {
    group.kids.emplace_back();
    if (!sequence(group.kids.back())) return false;
    while (more() && *m_p == '|') {
      ++m_p;
      group.kids.emplace_back();
      if (!sequence(group.kids.back())) return false;
    }
    return true;
  }

  // Each atom is built locally, wrapped in one Repeat per quantifier and then moved into out.
  // Quantifiers nest outward: a+? is an optional a+, not a lazy one.
  bool sequence(Node &out) {
    out.kind = Node::Seq;
    while (more() && *m_p != '|' && *m_p != ')') {
      Node atom;
      if (!count() || !this->atom(atom)) return false;
      while (more() && (*m_p == '*' || *m_p == '+' || *m_p == '?' || *m_p == '{')) {
        Node rep;
        rep.kind = Node::Repeat;
        if (!count() || !quantifier(rep)) return false;
        rep.kids.push_back(std::move(atom));
        atom = std::move(rep);
      }
      out.kids.push_back(std::move(atom));
    }
    return true;
  }

  bool number(int &n) {
    if (!more() || !std::isdigit(static_cast<unsigned char>(*m_p))) return fail("number expected");
    n = 0;
    while (more() && std::isdigit(static_cast<unsigned char>(*m_p))) {
      n = n * 10 + (*m_p++ - '0');
      // Checked after each digit, so n is at most 65534 before the next step and cannot overflow
      // an int.
      if (n > kMaxRepeat) return fail("repeat count too large");
    }
    return true;
  }

  // A max of -1 means no upper limit: {3} gives 3 and 3, {3,} gives 3 and -1, {3,5} gives 3 and 5.
  // The lower bound is required, so {,5} fails.
  bool quantifier(Node &rep) {
    char q = *m_p++;
    switch (q) {
      case '*': rep.min = 0; rep.max = -1; return true;
      case '+': rep.min = 1; rep.max = -1; return true;
      case '?': rep.min = 0; rep.max = 1; return true;
      default: break;
    }
    if (!number(rep.min)) return false;
    rep.max = rep.min;
    if (more() && *m_p == ',') {
      ++m_p;
      rep.max = -1;
      if (more() && *m_p != '}' && !number(rep.max)) return false;
    }
    if (!more() || *m_p != '}') return fail(", or } expected");
    ++m_p;
    if (rep.max != -1 && rep.max < rep.min) return fail("invalid range");
    return true;
  }

  // Nodes refer to a set by index, which stays valid when the vector grows.
  int newSet(const std::bitset<256> &set) {
    m_rex.m_sets.push_back(set);
    return static_cast<int>(m_rex.m_sets.size()) - 1;
  }

  // Adds the predefined class named by an escape letter; false for other letters.
  static bool predefined(char letter, std::bitset<256> &set) {
    // An uppercase letter selects the complement of its class. U and L are left out because they
    // reach the default case, which makes \U and \L plain letters.
    bool negate = std::isupper(static_cast<unsigned char>(letter)) && letter != 'U' && letter != 'L';
    int (*test)(int) = nullptr;
    switch (letter) {
      case 'l': test = ::islower; break;
      case 'u': test = ::isupper; break;
      case 'a': case 'A': test = ::isalpha; break;
      case 's': case 'S': test = ::isspace; break;
      case 'd': case 'D': test = ::isdigit; break;
      case 'x': case 'X': test = ::isxdigit; break;
      case 'c': case 'C': test = ::iscntrl; break;
      case 'p': case 'P': test = ::ispunct; break;
      case 'w': case 'W': break;
      default: return false;
    }
    for (int c = 0; c < 256; ++c) {
      bool in = test ? test(c) != 0 : isWordChar(static_cast<unsigned char>(c));
      if (in != negate) set.set(c);
    }
    return true;
  }

  static bool controlEscape(char letter, unsigned char &c) {
    switch (letter) {
      case 't': c = '\t'; return true;
      case 'n': c = '\n'; return true;
      case 'r': c = '\r'; return true;
      case 'f': c = '\f'; return true;
      default: return false;
    }
  }

  bool atom(Node &out) {
    char ch = *m_p++;
    switch (ch) {
      case '(': {
        if (++m_depth > kMaxNesting) return fail("expression too complex");
        out.kind = Node::Group;
        if (m_end - m_p >= 2 && m_p[0] == '?' && m_p[1] == ':') {
          m_p += 2;
        } else {
          // The number is taken before the content is parsed, so groups count by opening
          // parenthesis: in (a(b)) the outer one is 1 and the inner one 2.
          out.capture = ++m_rex.m_groups;
        }
        if (!alternation(out)) return false;
        if (!more() || *m_p != ')') return fail("expected paren");
        ++m_p;
        --m_depth;
        return true;
      }
      case '[': return bracket(out);
      case '.': out.kind = Node::Any; return true;
      case '^': out.kind = Node::Bol; return true;
      case '$': out.kind = Node::Eol; return true;
      // Reached when no atom comes before the quantifier, as in *a or (+b); after an atom,
      // sequence consumes it.
      case '*': case '+': case '?': case '{': return fail("nothing to repeat");
      case '\\': {
        if (!more()) return fail("letter expected");
        char e = *m_p++;
        if (e == 'b') { out.kind = Node::WordBoundary; return true; }
        if (e == 'B') { out.kind = Node::NotWordBoundary; return true; }
        out.kind = Node::Char;
        if (controlEscape(e, out.c)) return true;
        std::bitset<256> set;
        if (predefined(e, set)) {
          out.kind = Node::Set;
          out.set = newSet(set);
          return true;
        }
        // Any other escaped character stands for itself, which is how \. and \( become literals.
        out.c = static_cast<unsigned char>(e);
        return true;
      }
      default:
        out.kind = Node::Char;
        out.c = static_cast<unsigned char>(ch);
        return true;
    }
  }

  // One bracket member: a character (returned in c) or a predefined class merged into set.
  bool member(std::bitset<256> &set, unsigned char &c, bool &isClass) {
    isClass = false;
    char ch = *m_p++;
    if (ch != '\\') {
      c = static_cast<unsigned char>(ch);
      return true;
    }
    if (!more()) return fail("letter expected");
    char e = *m_p++;
    if (controlEscape(e, c)) return true;
    if (predefined(e, set)) {
      isClass = true;
      return true;
    }
    c = static_cast<unsigned char>(e);
    return true;
  }

  // Entered just after the opening bracket. A leading ^ inverts the finished set, and - forms a
  // range only between two members, so [a-] holds a and -. A ] in first place is an error, not a
  // member.
  bool bracket(Node &out) {
    std::bitset<256> set;
    bool negate = false;
    if (more() && *m_p == '^') {
      negate = true;
      ++m_p;
    }
    if (more() && *m_p == ']') return fail("empty class");
    while (true) {
      if (!more()) return fail("letter expected");
      if (*m_p == ']') break;
      unsigned char lo = 0;
      bool loClass = false;
      if (!member(set, lo, loClass)) return false;
      if (m_end - m_p >= 2 && m_p[0] == '-' && m_p[1] != ']') {
        ++m_p;
        unsigned char hi = 0;
        bool hiClass = false;
        if (!member(set, hi, hiClass)) return false;
        // A range needs two single characters in ascending order, so both [\d-z] and [z-a] are
        // refused.
        if (loClass || hiClass || hi < lo) return fail("invalid range");
        for (int c = lo; c <= hi; ++c) set.set(c);
      } else if (!loClass) {
        set.set(lo);
      }
    }
    ++m_p;
    if (negate) set.flip();
    out.kind = Node::Set;
    out.set = newSet(set);
    return true;
  }

  Regex &m_rex;
  const char *m_p;
  const char *m_end;
  int m_nodes = 0;
  int m_depth = 0;
};

// Drops the result of an earlier pattern first. On failure the partial tree is discarded and
// m_compiled stays false, which makes search and matchAll return false.
bool Regex::compile(std::string_view pattern) {
  m_root = Node();
  m_sets.clear();
  m_groups = 0;
  m_compiled = false;
  m_error = nullptr;
  Parser parser(*this, pattern);
  if (!parser.parse(m_root)) {
    m_root = Node();
    m_groups = 0;
    return false;
  }
  // Linking waits for the complete tree because follow points into the kids vectors; nodes are
  // still being moved while parsing, which would leave such pointers dangling. The tree must not
  // be changed afterwards for the same reason.
  link(m_root, nullptr);
  m_compiled = true;
  return true;
}

// Sets each node's follow: the next element of its sequence, or, for the last
// one, whatever follows the enclosing group or closure.
void Regex::link(Node &node, const Node *follow) {
  node.follow = follow;
  switch (node.kind) {
    case Node::Group:
      for (Node &alt : node.kids) link(alt, follow);
      break;
    case Node::Seq:
      for (size_t i = 0; i < node.kids.size(); ++i)
        link(node.kids[i], i + 1 < node.kids.size() ? &node.kids[i + 1] : follow);
      break;
    case Node::Repeat: link(node.kids[0], follow); break;
    default: break;
  }
}

// Anchors and word boundaries give false although they consume nothing: they can still fail, so
// matchNode can use them to decide where a closure stops, as in a*$.
bool Regex::canBeEmpty(const Node &node) {
  switch (node.kind) {
    case Node::Repeat: return node.min == 0 || canBeEmpty(node.kids[0]);
    case Node::Seq:
      for (const Node &k : node.kids)
        if (!canBeEmpty(k)) return false;
      return true;
    case Node::Group:
      for (const Node &alt : node.kids)
        if (canBeEmpty(alt)) return true;
      return false;
    default: return false;
  }
}

// Matches node at pos; on success *end is where it stopped. A probe (a
// closure's lookahead) records no captures.
bool Regex::matchNode(const Node &node, size_t pos, bool probe, size_t *end) {
  switch (node.kind) {
    case Node::Char:
      if (pos >= m_len || m_text[pos] != node.c) return false;
      *end = pos + 1;
      return true;
    case Node::Any:
      if (pos >= m_len) return false;
      *end = pos + 1;
      return true;
    case Node::Set:
      if (pos >= m_len || !m_sets[static_cast<size_t>(node.set)].test(m_text[pos])) return false;
      *end = pos + 1;
      return true;
    // Both anchors refer to the ends of the range passed to the search; line breaks inside it do
    // not count.
    case Node::Bol:
      *end = pos;
      return pos == 0;
    case Node::Eol:
      *end = pos;
      return pos == m_len;
    case Node::WordBoundary:
    case Node::NotWordBoundary: {
      bool before = pos > 0 && isWordChar(m_text[pos - 1]);
      bool after = pos < m_len && isWordChar(m_text[pos]);
      *end = pos;
      // A boundary lies where exactly one side is a word character: in "ab cd" position 2 is one,
      // position 1 is not.
      return (before != after) == (node.kind == Node::WordBoundary);
    }
    case Node::Seq: {
      size_t cur = pos;
      for (const Node &k : node.kids)
        if (!matchNode(k, cur, probe, &cur)) return false;
      *end = cur;
      return true;
    }
    case Node::Group: {
      for (const Node &alt : node.kids) {
        size_t e;
        if (!matchNode(alt, pos, probe, &e)) continue;
        if (node.capture >= 0 && !probe && !m_spoiled[static_cast<size_t>(node.capture)]) {
          int64_t *cap = &m_caps[2 * static_cast<size_t>(node.capture)];
          if (cap[0] < 0) {  // the first pass only
            cap[0] = static_cast<int64_t>(pos);
            cap[1] = static_cast<int64_t>(e);
          }
        }
        *end = e;
        return true;
      }
      return false;
    }
    case Node::Repeat: {
      const Node &kid = node.kids[0];
      // A follower that can be empty would succeed at once and end the loop too early, so it is
      // not used as lookahead and the closure then takes all it can.
      const Node *next = node.follow && !canBeEmpty(*node.follow) ? node.follow : nullptr;
      int n = 0;
      size_t cur = pos;
      while (node.max < 0 || n < node.max) {
        size_t e;
        if (!matchNode(kid, cur, probe, &e)) break;
        ++n;
        if (e == cur) break;  // an empty repetition would repeat forever
        cur = e;
        // Once min is reached, the closure ends at the first point where the next element matches:
        // .*b on abab takes a, sees b at 1, and the whole match ends at 2.
        if (next && n >= node.min) {
          size_t ignored;
          // A capturing group probed here is not recorded for the rest of this run: a*(b) on aab
          // matches, but group 1 reads as -1 and -1.
          if (next->kind == Node::Group && next->capture >= 0) m_spoiled[static_cast<size_t>(next->capture)] = 1;
          if (matchNode(*next, cur, true, &ignored)) break;
        }
      }
      if (n < node.min) return false;
      *end = cur;
      return true;
    }
  }
  return false;
}

// Captures and marks start afresh for each attempt, so a failed start leaves nothing to the next.
// Each group has two slots: two groups and the whole match need 6.
bool Regex::run(size_t start) {
  m_caps.assign(static_cast<size_t>(2 * (m_groups + 1)), -1);
  m_spoiled.assign(static_cast<size_t>(m_groups + 1), 0);
  size_t end;
  return matchNode(m_root, start, false, &end);
}

bool Regex::search(const char *begin, const char *end, const char **matchBegin, const char **matchEnd) {
  if (!m_compiled || end < begin) return false;
  m_text = reinterpret_cast<const unsigned char *>(begin);
  m_len = static_cast<size_t>(end - begin);
  // a pattern starting with a plain character can only match where it occurs
  const Node &first = m_root.kids.size() == 1 && !m_root.kids[0].kids.empty() ? m_root.kids[0].kids[0] : m_root;
  // The start may equal m_len so that an empty pattern or $ can match at the very end.
  for (size_t start = 0; start <= m_len; ++start) {
    if (first.kind == Node::Char) {
      // Jumps straight to the next candidate: ab on xxab goes from 0 to 2. At the end of the text
      // the length is 0, nothing is found and the loop stops.
      const void *hit = std::memchr(m_text + start, first.c, m_len - start);
      if (!hit) break;
      start = static_cast<size_t>(static_cast<const unsigned char *>(hit) - m_text);
    }
    if (run(start)) {
      if (matchBegin) *matchBegin = begin + m_caps[0];
      if (matchEnd) *matchEnd = begin + m_caps[1];
      return true;
    }
    // An anchored pattern can succeed at position 0 only, so later starts are not tried.
    if (first.kind == Node::Bol) break;
  }
  // Wipes what the last failed attempt recorded, so that capture reports -1 for the groups.
  m_caps.assign(static_cast<size_t>(2 * (m_groups + 1)), -1);
  return false;
}

bool Regex::matchAll(const char *begin, const char *end) {
  if (!m_compiled || end < begin) return false;
  m_text = reinterpret_cast<const unsigned char *>(begin);
  m_len = static_cast<size_t>(end - begin);
  // The one match found at 0 has to reach the end of the text. With a|ab it stops after a, so ab
  // is rejected, while ab|a accepts it.
  if (run(0) && m_caps[1] == static_cast<int64_t>(m_len)) return true;
  m_caps.assign(static_cast<size_t>(2 * (m_groups + 1)), -1);
  return false;
}

bool Regex::capture(int n, int64_t *begin, int64_t *end) const {
  // The size test covers a call before the first search, when m_caps holds no slots. A group that
  // took no part in the match still returns true, with -1 for both offsets.
  if (n < 0 || n > m_groups || m_caps.size() < static_cast<size_t>(2 * (n + 1))) return false;
  *begin = m_caps[static_cast<size_t>(2 * n)];
  *end = m_caps[static_cast<size_t>(2 * n + 1)];
  if (*begin < 0 || *end < 0) *begin = *end = -1;
  return true;
}

}  // namespace sqstd
