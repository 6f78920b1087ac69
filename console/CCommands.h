#pragma once

// The command language and the command registry.
//
// A command line holds one or more commands separated by ';', each a command
// word followed by arguments, split by Tokenise:
// - blanks and tabs separate words, ';' separates commands;
// - a double- or single-quoted part keeps blanks and ';' and may start
//   inside a word, which it joins; its closing quote ends the word; an
//   unterminated quote runs to the end of the line;
// - a byte after a backslash is never a separator or a quote; in a finished
//   word \" becomes " and \' becomes ' (other backslashes stay);
// - "" makes an empty word, '' does not;
// - a blank right before ';' or the end of the line adds an empty word;
// - a line of blanks only, or an empty line, gives no command;
// - a word holds at most kMaxWordLength bytes: a longer one fails its
//   command with a message instead of running it.
// Commands run at once, in line order, through their registered handlers;
// the first failure stops the rest of the line, and nothing already run is
// undone. Handlers report failure by returning false with a message.
//
// Threads: registration happens before and during start-up, lines run on
// the main thread; there is no lock.

#include "console/SCommandResult.h"
#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CFileSystem;

// Call modes of a command (bits of a handler's mode mask).
enum ECommandMode : int32_t
{
    COMMAND_EXECUTE = 1,
    COMMAND_HELP = 2,
    COMMAND_ACTION = 4,  // the pad and key-binding mode of one pair of action commands
};

// A command handler: the mode, the command's words (the command word first,
// so never empty) and the result to fill; returns success.
typedef bool (*CommandHandler)(int32_t mode, const TDynArray<String>& args, SCommandResult& result);

class CCommands
{
public:
    static constexpr int32_t kMaxWordLength = 4095;

    struct CRegisteredFunction
    {
        CommandHandler handler = nullptr;
        int32_t modeMask = 0;
    };

    // A tokenised line: command index (0, 1, 2 ... in line order; a ';' at
    // the very start makes the first index 1) to the command's words, which
    // may be none. overlongCommand is the index of the first command that
    // held a word longer than kMaxWordLength (cut there), or -1.
    struct CParsedLine
    {
        TMap<int32_t, TDynArray<String>> commands;
        int32_t overlongCommand = -1;
        // The line ended inside a quote (a cut line: its last word is not
        // what was written).
        bool openQuote = false;
    };

    // The program's registry: built on first use, so commands may be
    // registered from static initialisers in any order.
    static CCommands& Global();

    // Binds word to handler with the modes in modeMask; false, changing
    // nothing, when the word is bound already (the first binding stays) or
    // the handler is null.
    bool Register(const String& word, CommandHandler handler, int32_t modeMask);
    // Removes every word bound to handler; true.
    bool UnregisterHandler(CommandHandler handler);
    // The binding of word, or null.
    const CRegisteredFunction* Find(const String& word) const;
    uint32_t Count() const { return m_functions.Count(); }

    // Splits line into commands and words (see the top of this file); out is
    // cleared first.
    static void Tokenise(const String& line, CParsedLine& out);
    // The inverse of Tokenise for one word: quoted becomes a double-quoted
    // form of word that Tokenise reads back as exactly word (" is written
    // \", a ' after a backslash gets one more backslash, and a word ending
    // in a backslash has no closing quote, so it runs to the line's end).
    // False, quoted untouched, when no form can carry word: it holds a CR
    // or LF, its form is longer than kMaxWordLength, or it ends in a
    // backslash and is not the last word of its line (last false). The form
    // is appended to quoted (plain bytes: writers of many lines intern
    // nothing).
    static bool QuoteWord(const String& word, bool last, std::string& quoted);

    // Runs one command: "Parse error" for no words, "Unknown function: " +
    // word for an unbound word, "Unsupported call mode: " + "Execute" (mode
    // 1) or "Help" (any other mode) when the handler does not take the mode;
    // otherwise the handler's result.
    static bool Dispatch(const CCommands& registry, int32_t mode, const TDynArray<String>& words, SCommandResult& out);
    // Runs command index of a parsed line: fails with "Word too long: more
    // than 4095 characters" when it held an overlong word, else Dispatch.
    static bool DispatchCommand(const CCommands& registry, int32_t mode, const CParsedLine& line, int32_t index,
                                SCommandResult& out);

    // Tokenises line and runs its commands in order, each with a fresh
    // result that is then discarded, stopping at the first failure. True
    // when every command succeeded (also for a line of blanks); false for an
    // empty line or a failure, whose result is kept in failure when given.
    bool ExecuteLine(const String& line, int32_t mode, SCommandResult* failure = nullptr);

    // Runs the lines of a text, one command line per text line (a "\r"
    // before the "\n" is dropped): lines are trimmed of bytes below 33,
    // empty lines and lines starting with '#' are skipped, and so is a line
    // whose first command word names a variable flagged CVF_NOT_SAVED. Every
    // other line runs in Execute mode; failures do not stop the text, and
    // each failed line is said once through the core message sink with the
    // command's answer (naming fileName and the line's number when given),
    // unless the command said through the sink itself why it failed. A file
    // whose last line has no line end and ends inside a quote was cut (the
    // settings writer ends every line, and leaves a quote open only before
    // a line end, after a value's last backslash): that line is said and
    // not run. Lines are shown with their bytes outside printable ASCII as
    // \xHH. False only for an empty text.
    bool ExecFileLines(const String& text, const String& fileName = String());
    // Reads a whole file as text through fileSystem (an in-memory file
    // first, else a loose or archived one) and runs it with ExecFileLines.
    // A missing or empty file runs nothing and gives false. Command files
    // that run command files nest at most kMaxFileDepth deep (a file that
    // runs itself would otherwise never end): the file that would go deeper
    // is not run, the message sink says so once, and the call gives false.
    static constexpr int32_t kMaxFileDepth = 16;
    bool ExecFile(const String& fileName, CFileSystem& fileSystem);
    // The same through the program's file system; false while there is none.
    bool ExecFile(const String& fileName);

    // While hold answers true, the lines a command file has not run yet wait
    // (it is asked before each line): a level that loads behind the loading
    // screen holds them, so the lines after "map" act on the loaded level.
    // Null: nothing waits. The function must stay valid until it is reset.
    void SetLineHold(std::function<bool()> hold) { m_hold = std::move(hold); }
    // Runs the waiting lines in their order (the rest of a nested file
    // before the rest of the file that ran it) until the hold answers true
    // again; call once a frame. The waiting lines are dropped when the hold
    // is reset to null.
    void RunHeldLines();
    bool HasHeldLines() const { return !m_held.empty(); }

private:
    // The rest of a command file that waits for the hold to end.
    // A command line of a file and its number there (1 for the first).
    struct SFileLine
    {
        String text;
        int32_t number = 0;
        // The file's last line, with no line end after it.
        bool unended = false;
    };
    struct SHeldLines
    {
        String fileName;
        std::vector<SFileLine> lines;
    };
    // Runs the lines (see ExecFileLines); the lines not run when
    // the hold answers true go to the back of m_held.
    void RunFileLines(const std::vector<SFileLine>& lines, const String& fileName);
    bool Holding() const { return m_hold && m_hold(); }

    TMap<String, CRegisteredFunction> m_functions;
    std::function<bool()> m_hold;
    std::deque<SHeldLines> m_held;
    // Command files being run, one inside the other.
    int32_t m_fileDepth = 0;
};
