#include "squirrel/stdlib/Regex.h"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <memory>

namespace sqstd {

namespace {

// Bounds that keep a compiled program small: counted repeats are unrolled.
constexpr int kMaxRepeat = 1000;
constexpr size_t kMaxProgram = 20000;

bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

}  // namespace

struct Regex::Node {
  enum Kind { Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Group, Alt, Seq, Repeat };
  Kind kind = Seq;
  unsigned char c = 0;
  int set = 0;
  int capture = -1;  // Group: capture number, -1 for (?:...)
  int min = 0;
  int max = -1;  // Repeat: -1 for no upper bound
  std::vector<Node> kids;
};

class Regex::Parser {
 public:
  Parser(Regex &rex, std::string_view pattern) : m_rex(rex), m_p(pattern.data()), m_end(pattern.data() + pattern.size()) {}

  bool parse(Node &root) {
    if (!alternation(root)) return false;
    if (m_p != m_end) return fail("unexpected ')'");
    return true;
  }

 private:
  bool fail(const char *msg) {
    if (!m_rex.m_error) m_rex.m_error = msg;
    return false;
  }
  bool more() const { return m_p < m_end; }

  bool alternation(Node &out) {
    out.kind = Node::Alt;
    out.kids.emplace_back();
    if (!sequence(out.kids.back())) return false;
    while (more() && *m_p == '|') {
      ++m_p;
      out.kids.emplace_back();
      if (!sequence(out.kids.back())) return false;
    }
    return true;
  }

  bool sequence(Node &out) {
    out.kind = Node::Seq;
    while (more() && *m_p != '|' && *m_p != ')') {
      Node atom;
      if (!this->atom(atom)) return false;
      while (more() && (*m_p == '*' || *m_p == '+' || *m_p == '?' || *m_p == '{')) {
        Node rep;
        rep.kind = Node::Repeat;
        if (!quantifier(rep)) return false;
        rep.kids.push_back(std::move(atom));
        atom = std::move(rep);
      }
      out.kids.push_back(std::move(atom));
    }
    return true;
  }

  bool number(int &n) {
    if (!more() || !std::isdigit(static_cast<unsigned char>(*m_p))) return fail("expected a number in '{}'");
    n = 0;
    while (more() && std::isdigit(static_cast<unsigned char>(*m_p))) {
      n = n * 10 + (*m_p++ - '0');
      if (n > kMaxRepeat) return fail("repeat count too large");
    }
    return true;
  }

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
    if (!more() || *m_p != '}') return fail("expected '}'");
    ++m_p;
    if (rep.max != -1 && rep.max < rep.min) return fail("invalid repeat range");
    return true;
  }

  int newSet() {
    m_rex.m_sets.emplace_back();
    return static_cast<int>(m_rex.m_sets.size()) - 1;
  }

  // Adds the predefined class named by an escape letter; false for other letters.
  static bool predefined(char letter, std::bitset<256> &set) {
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
        out.kind = Node::Group;
        if (m_end - m_p >= 2 && m_p[0] == '?' && m_p[1] == ':') {
          m_p += 2;
        } else {
          out.capture = ++m_rex.m_groups;
        }
        out.kids.emplace_back();
        if (!alternation(out.kids.back())) return false;
        if (!more() || *m_p != ')') return fail("expected ')'");
        ++m_p;
        return true;
      }
      case '[': return bracket(out);
      case '.': out.kind = Node::Any; return true;
      case '^': out.kind = Node::Bol; return true;
      case '$': out.kind = Node::Eol; return true;
      case '*': case '+': case '?': case '{': return fail("nothing to repeat");
      case '\\': {
        if (!more()) return fail("trailing '\\'");
        char e = *m_p++;
        if (e == 'b') { out.kind = Node::WordBoundary; return true; }
        if (e == 'B') { out.kind = Node::NotWordBoundary; return true; }
        out.kind = Node::Char;
        if (controlEscape(e, out.c)) return true;
        std::bitset<256> set;
        if (predefined(e, set)) {
          out.kind = Node::Set;
          out.set = newSet();
          m_rex.m_sets[out.set] = set;
          return true;
        }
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
    if (!more()) return fail("expected ']'");
    char e = *m_p++;
    if (controlEscape(e, c)) return true;
    if (predefined(e, set)) {
      isClass = true;
      return true;
    }
    c = static_cast<unsigned char>(e);
    return true;
  }

  bool bracket(Node &out) {
    std::bitset<256> set;
    bool negate = false;
    if (more() && *m_p == '^') {
      negate = true;
      ++m_p;
    }
    bool first = true;
    while (true) {
      if (!more()) return fail("expected ']'");
      if (*m_p == ']' && !first) break;
      first = false;
      unsigned char lo = 0;
      bool loClass = false;
      if (!member(set, lo, loClass)) return false;
      if (m_end - m_p >= 2 && m_p[0] == '-' && m_p[1] != ']') {
        ++m_p;
        unsigned char hi = 0;
        bool hiClass = false;
        if (!member(set, hi, hiClass)) return false;
        if (loClass || hiClass || hi < lo) return fail("invalid range in class");
        for (int c = lo; c <= hi; ++c) set.set(c);
      } else if (!loClass) {
        set.set(lo);
      }
    }
    ++m_p;
    if (negate) set.flip();
    out.kind = Node::Set;
    out.set = newSet();
    m_rex.m_sets[out.set] = set;
    return true;
  }

  Regex &m_rex;
  const char *m_p;
  const char *m_end;
};

bool Regex::compile(std::string_view pattern) {
  m_prog.clear();
  m_sets.clear();
  m_groups = 0;
  m_error = nullptr;
  m_tooBig = false;
  Node root;
  Parser parser(*this, pattern);
  if (!parser.parse(root)) {
    m_prog.clear();
    m_groups = 0;
    return false;
  }
  add({Op::Save, 0, 0, 0});
  emit(root);
  add({Op::Save, 0, 1, 0});
  add({Op::Match});
  if (m_tooBig) {
    m_prog.clear();
    m_groups = 0;
    m_error = "expression too complex";
    return false;
  }
  computeFirstBytes();
  return true;
}

void Regex::computeFirstBytes() {
  // Walk every path from the start to its first consuming instruction. When
  // all paths consume a byte first, a match can only start at a byte of the
  // union of what they accept.
  m_firstBytes.reset();
  m_filterStarts = true;
  std::vector<bool> seen(m_prog.size(), false);
  std::vector<int> work = {0};
  while (!work.empty() && m_filterStarts) {
    int pc = work.back();
    work.pop_back();
    if (seen[static_cast<size_t>(pc)]) continue;
    seen[static_cast<size_t>(pc)] = true;
    const Inst &in = m_prog[static_cast<size_t>(pc)];
    switch (in.op) {
      case Op::Char: m_firstBytes.set(in.c); break;
      case Op::Set: m_firstBytes |= m_sets[static_cast<size_t>(in.x)]; break;
      case Op::Split:
        work.push_back(in.x);
        work.push_back(in.y);
        break;
      case Op::Jump: work.push_back(in.x); break;
      case Op::Save: work.push_back(pc + 1); break;
      default: m_filterStarts = false; break;
    }
  }
}

int Regex::add(Inst inst) {
  if (m_prog.size() >= kMaxProgram) {
    m_tooBig = true;
    return static_cast<int>(m_prog.size()) - 1;
  }
  m_prog.push_back(inst);
  return static_cast<int>(m_prog.size()) - 1;
}

int Regex::emit(const Node &node) {
  int start = static_cast<int>(m_prog.size());
  if (m_tooBig) return start;
  switch (node.kind) {
    case Node::Char: add({Op::Char, node.c}); break;
    case Node::Any: add({Op::Any}); break;
    case Node::Set: add({Op::Set, 0, node.set}); break;
    case Node::Bol: add({Op::Bol}); break;
    case Node::Eol: add({Op::Eol}); break;
    case Node::WordBoundary: add({Op::WordBoundary}); break;
    case Node::NotWordBoundary: add({Op::NotWordBoundary}); break;
    case Node::Seq:
      for (const Node &kid : node.kids) emit(kid);
      break;
    case Node::Group:
      if (node.capture >= 0) add({Op::Save, 0, 2 * node.capture});
      emit(node.kids[0]);
      if (node.capture >= 0) add({Op::Save, 0, 2 * node.capture + 1});
      break;
    case Node::Alt: {
      std::vector<int> jumps;
      for (size_t i = 0; i < node.kids.size(); ++i) {
        if (i + 1 < node.kids.size()) {
          int split = add({Op::Split});
          m_prog[split].x = split + 1;
          emit(node.kids[i]);
          jumps.push_back(add({Op::Jump}));
          m_prog[split].y = static_cast<int>(m_prog.size());
        } else {
          emit(node.kids[i]);
        }
        if (m_tooBig) return start;
      }
      for (int j : jumps) m_prog[j].x = static_cast<int>(m_prog.size());
      break;
    }
    case Node::Repeat: {
      const Node &kid = node.kids[0];
      for (int i = 0; i < node.min && !m_tooBig; ++i) emit(kid);
      if (node.max < 0) {
        int split = add({Op::Split});
        m_prog[split].x = split + 1;
        emit(kid);
        int jump = add({Op::Jump});
        m_prog[jump].x = split;
        m_prog[split].y = static_cast<int>(m_prog.size());
      } else {
        std::vector<int> splits;
        for (int i = node.min; i < node.max && !m_tooBig; ++i) {
          int split = add({Op::Split});
          m_prog[split].x = split + 1;
          splits.push_back(split);
          emit(kid);
        }
        for (int s : splits) m_prog[s].y = static_cast<int>(m_prog.size());
      }
      break;
    }
  }
  return start;
}

bool Regex::tryAt(size_t start, bool whole) {
  const size_t width = m_prog.size();
  m_jobs.clear();
  m_jobs.push_back({0, static_cast<int64_t>(start)});
  while (!m_jobs.empty()) {
    Job job = m_jobs.back();
    m_jobs.pop_back();
    if (job.pc < 0) {
      m_caps[static_cast<size_t>(-1 - job.pc)] = job.pos;
      continue;
    }
    int pc = job.pc;
    size_t pos = static_cast<size_t>(job.pos);
    while (true) {
      size_t bit = pos * width + static_cast<size_t>(pc);
      if (pos > m_highPos) m_highPos = pos;
      uint64_t &word = m_visited[bit >> 6];
      uint64_t mask = uint64_t(1) << (bit & 63);
      if (word & mask) break;
      word |= mask;
      const Inst &in = m_prog[static_cast<size_t>(pc)];
      bool ok = true;
      switch (in.op) {
        case Op::Char:
          ok = pos < m_len && m_text[pos] == in.c;
          ++pos;
          ++pc;
          break;
        case Op::Any:
          ok = pos < m_len;
          ++pos;
          ++pc;
          break;
        case Op::Set:
          ok = pos < m_len && m_sets[static_cast<size_t>(in.x)].test(m_text[pos]);
          ++pos;
          ++pc;
          break;
        case Op::Bol: ok = pos == 0; ++pc; break;
        case Op::Eol: ok = pos == m_len; ++pc; break;
        case Op::WordBoundary:
        case Op::NotWordBoundary: {
          bool before = pos > 0 && isWordChar(m_text[pos - 1]);
          bool after = pos < m_len && isWordChar(m_text[pos]);
          ok = (before != after) == (in.op == Op::WordBoundary);
          ++pc;
          break;
        }
        case Op::Split:
          m_jobs.push_back({in.y, static_cast<int64_t>(pos)});
          pc = in.x;
          break;
        case Op::Jump: pc = in.x; break;
        case Op::Save:
          m_jobs.push_back({-1 - in.x, m_caps[static_cast<size_t>(in.x)]});
          m_caps[static_cast<size_t>(in.x)] = static_cast<int64_t>(pos);
          ++pc;
          break;
        case Op::Match:
          if (!whole || pos == m_len) return true;
          ok = false;
          break;
      }
      if (!ok) break;
    }
  }
  return false;
}

bool Regex::run(const char *begin, const char *end, bool whole) {
  if (m_prog.empty() || end < begin) return false;
  m_text = reinterpret_cast<const unsigned char *>(begin);
  m_len = static_cast<size_t>(end - begin);
  m_caps.assign(static_cast<size_t>(2 * (m_groups + 1)), -1);
  // The visited set is position-major and all clear between runs; a run
  // clears only the positions it reached, so searching a long text from
  // successive offsets costs what each search explores, not the text length.
  size_t words = ((m_len + 1) * m_prog.size() + 63) / 64;
  if (m_visited.size() < words) m_visited.resize(words, 0);
  bool found = false;
  size_t low = 0;
  m_highPos = 0;
  if (whole) {
    found = tryAt(0, true);
  } else {
    // Skip straight to the next byte that can start a match.
    const Inst &first = m_prog[1];
    bool started = false;
    for (size_t start = 0; start <= m_len; ++start) {
      if (first.op == Op::Char) {
        const void *hit = std::memchr(m_text + start, first.c, m_len - start);
        if (!hit) break;
        start = static_cast<size_t>(static_cast<const unsigned char *>(hit) - m_text);
      } else if (m_filterStarts) {
        while (start < m_len && !m_firstBytes.test(m_text[start])) ++start;
        if (start == m_len) break;
      }
      if (!started) {
        low = start;
        m_highPos = start;
        started = true;
      }
      if (tryAt(start, false)) {
        found = true;
        break;
      }
      if (first.op == Op::Bol) break;
    }
    if (!started) return false;
  }
  size_t from = (low * m_prog.size()) / 64;
  size_t to = std::min(words, ((m_highPos + 1) * m_prog.size() + 63) / 64);
  if (to > from) std::memset(m_visited.data() + from, 0, (to - from) * sizeof(uint64_t));
  return found;
}

bool Regex::search(const char *begin, const char *end, const char **matchBegin, const char **matchEnd) {
  if (!run(begin, end, false)) return false;
  if (matchBegin) *matchBegin = begin + m_caps[0];
  if (matchEnd) *matchEnd = begin + m_caps[1];
  return true;
}

bool Regex::matchAll(const char *begin, const char *end) { return run(begin, end, true); }

bool Regex::capture(int n, int64_t *begin, int64_t *end) const {
  if (n < 0 || n > m_groups || m_caps.size() < static_cast<size_t>(2 * (n + 1))) return false;
  int64_t b = m_caps[static_cast<size_t>(2 * n)];
  int64_t e = m_caps[static_cast<size_t>(2 * n + 1)];
  if (b < 0 || e < 0) b = e = -1;
  *begin = b;
  *end = e;
  return true;
}

}  // namespace sqstd
