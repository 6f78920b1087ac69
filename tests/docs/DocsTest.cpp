// The README and the pages of docs/ against the program they describe, so
// that they cannot go stale unnoticed: the scripts they name exist and may be run,
// every CORV_* switch they name is read and every switch read is listed,
// every console command and variable of their tables is registered (a
// probe's script exists), every source and data file they name exists,
// every key of a key table is bound in the shipped bindings, and one run
// of the game as a new user carries out the README's console commands and
// writes the user files its table names.
//
// The pages mark what they name by tables: a table whose header's first
// cell is "command", "variable", "key", "file" or "switch" lists such
// things, each row's first cell in backticks.
#include "program/CorvRun.h"

#include "console/CCommands.h"
#include "console/CVarRegistry.h"
#include "console/SystemCommands.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

fs::path SourceRoot()
{
    return fs::path(build_paths::kTestSourceFolder).parent_path().parent_path();
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SPage
{
    std::string name; // relative to the source root
    std::string text;
};

// README.md and every page of docs/.
const std::vector<SPage>& Pages()
{
    static const std::vector<SPage> pages = [] {
        std::vector<SPage> found = {{"README.md", ReadText(SourceRoot() / "README.md")}};
        std::vector<fs::path> docs;
        for (const fs::directory_entry& entry : fs::directory_iterator(SourceRoot() / "docs"))
            if (entry.path().extension() == ".md")
                docs.push_back(entry.path());
        std::sort(docs.begin(), docs.end());
        for (const fs::path& path : docs)
            found.push_back({"docs/" + path.filename().string(), ReadText(path)});
        return found;
    }();
    return pages;
}

std::vector<std::string> CodeSpans(const std::string& text)
{
    std::vector<std::string> spans;
    for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open))
    {
        const size_t close = text.find('`', open + 1);
        if (close == std::string::npos)
            break;
        spans.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return spans;
}

std::string FirstWord(const std::string& text, size_t index = 0)
{
    std::istringstream words(text);
    std::string word;
    for (size_t i = 0; i <= index; ++i)
        if (!(words >> word))
            return std::string();
    return word;
}

struct STableRow
{
    std::string page;
    std::string kind; // the header's first cell, lower case
    std::vector<std::string> cells;
    // The row's first cell's first code span (empty: none).
    std::string Named() const
    {
        const std::vector<std::string> spans = CodeSpans(cells.empty() ? std::string() : cells[0]);
        return spans.empty() ? std::string() : spans[0];
    }
};

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i)
    {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|')
            cell += line[++i];
        else if (line[i] == '|')
        {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
            cell.clear();
        }
        else
            cell += line[i];
    }
    return cells;
}

// The body rows of every table of that kind in every page.
std::vector<STableRow> RowsOfKind(const std::string& kind)
{
    std::vector<STableRow> rows;
    for (const SPage& page : Pages())
    {
        std::istringstream lines(page.text);
        std::string line;
        std::string header; // the table's kind while inside one
        bool inTable = false;
        while (std::getline(lines, line))
        {
            if (line.rfind('|', 0) != 0)
            {
                inTable = false;
                continue;
            }
            const std::vector<std::string> cells = Cells(line);
            if (!inTable)
            {
                inTable = true;
                header = cells.empty() ? std::string() : cells[0];
                std::transform(header.begin(), header.end(), header.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                continue;
            }
            if (line.find("---") != std::string::npos || header != kind)
                continue;
            rows.push_back({page.name, header, cells});
        }
    }
    return rows;
}

// Every string literal "PREFIX..." in the C++ files below folder.
std::set<std::string> Literals(const fs::path& folder, const std::regex& literal)
{
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        const std::string text = ReadText(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            found.insert((*it)[1].str());
    }
    return found;
}

bool IsPlaceholder(const std::string& word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isupper(c) || c == '_' || c == '.';
    });
}

TEST(Docs, TheScriptsNamedExistAndAreExecutable)
{
    const std::regex script(R"((^|[^a-z/_.])scripts/([a-z_]+))");
    std::set<std::string> named;
    for (const SPage& page : Pages())
        for (std::sregex_iterator it(page.text.begin(), page.text.end(), script), end; it != end; ++it)
            named.insert((*it)[2].str());
    EXPECT_TRUE(named.count("run") && named.count("test")) << "the README's two commands";
    for (const std::string& name : named)
    {
        const fs::path path = SourceRoot() / "scripts" / name;
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << path;
    }
}

TEST(Docs, EverySwitchNamedIsReadAndEverySwitchReadIsListed)
{
    const std::regex literal(R"re("(CORV_[A-Z_]+)")re");
    std::set<std::string> read;
    for (const char* folder : {"program", "launcher", "tests/support"})
        for (const std::string& name : Literals(SourceRoot() / folder, literal))
            read.insert(name);
    // The build's own options (CORV_LOOSE_DATA ...) are named too.
    const std::regex option(R"(option\((CORV_[A-Z_]+))");
    const std::string cmake = ReadText(SourceRoot() / "CMakeLists.txt");
    for (std::sregex_iterator it(cmake.begin(), cmake.end(), option), end; it != end; ++it)
        read.insert((*it)[1].str());
    const std::regex token(R"(CORV_[A-Z_]+)");
    for (const SPage& page : Pages())
        for (std::sregex_iterator it(page.text.begin(), page.text.end(), token), end; it != end; ++it)
            EXPECT_TRUE(read.count(it->str())) << page.name << " names " << it->str() << ", which nothing reads";

    std::set<std::string> listed;
    for (const STableRow& row : RowsOfKind("switch"))
        listed.insert(row.Named().substr(0, row.Named().find('=')));
    for (const std::string& name : Literals(SourceRoot() / "program", literal))
        EXPECT_TRUE(listed.count(name)) << name << " is read by the program but missing from a switch table";
}

TEST(Docs, EveryCommandAndVariableOfTheTablesIsRegistered)
{
    CCommands system;
    RegisterSystemCommands(system);
    // Commands that subsystems above the console register on the program's
    // registry (the input's "bind" and the like), found as their sources
    // register them.
    const std::set<std::string> registeredElsewhere =
        Literals(SourceRoot() / "input", std::regex(R"re(Register\("([a-z_]+)")re"));

    std::vector<STableRow> rows = RowsOfKind("command");
    for (const STableRow& row : RowsOfKind("variable"))
        rows.push_back(row);
    std::set<std::string> words;
    for (const STableRow& row : rows)
    {
        const std::string word = FirstWord(row.Named());
        ASSERT_FALSE(word.empty()) << row.page << ": a row names nothing: " << row.cells[0];
        words.insert(word);
        if (word == "sqrun")
        {
            const std::string probe = FirstWord(row.Named(), 1);
            if (!IsPlaceholder(probe))
            {
                EXPECT_TRUE(fs::is_regular_file(SourceRoot() / "data/scripts/gameplay/debug" / (probe + ".nut")))
                    << row.page << ": sqrun " << probe << " has no script";
            }
        }
        const bool known = system.Find(String(word.c_str())) != nullptr || FindCVar(String(word.c_str())) != nullptr ||
                           registeredElsewhere.count(word) != 0;
        EXPECT_TRUE(known) << row.page << ": " << word << " is neither a command nor a variable";
    }
    for (const char* player : {"map", "save", "load", "quit"})
        EXPECT_TRUE(words.count(player)) << "the README's console table names " << player;
}

TEST(Docs, EveryKeyOfTheKeyTablesIsBoundInTheShippedBindings)
{
    // The generated data before packing: the archives carry the same file.
    const std::string binds = ReadText(fs::path(build_paths::kDataRoot) / "data" / "binds.cfg");
    ASSERT_FALSE(binds.empty()) << "the build generates data/binds.cfg";
    std::set<std::string> bound;
    std::istringstream lines(binds);
    for (std::string line; std::getline(lines, line);)
        if (FirstWord(line) == "bind")
        {
            std::string key = FirstWord(line, 1);
            if (!key.empty() && (key[0] == '+' || key[0] == '-'))
                key.erase(0, 1);
            bound.insert(key);
        }
    const std::vector<STableRow> rows = RowsOfKind("key");
    EXPECT_GE(rows.size(), 10u) << "the README's key table";
    for (const STableRow& row : rows)
        for (const std::string& key : CodeSpans(row.cells[0]))
            EXPECT_TRUE(bound.count(key)) << row.page << ": " << key << " is not bound in data/binds.cfg";
}

// Every source, script or data file a page names in backticks exists: at
// that path from the source root, the generated data or the program folder,
// or (a page names a level script by its folder, "levels/LevelMirror.nut")
// as the end of a path in the source tree. Checked are paths and files of
// source kinds; a bare ".txt" or ".cfg" name is what a run writes, and names
// with a placeholder ("NAME", "*") and the README's user files (checked
// below) are left out. A path under "build/" names the build folder, which
// is the one this test was built in whatever its name (build-asan,
// build-clang, ...); no build folder below the source root counts as source.
TEST(Docs, EverySourceAndDataFileNamedExists)
{
    const std::regex path(R"(^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)+\.[a-z]+$)");
    const std::regex sourceFile(R"(^[A-Za-z0-9_.-]+\.(nut|cpp|h|inc|glsl|tsv|py|cmake)$)");
    std::set<std::string> written;
    for (const STableRow& row : RowsOfKind("file"))
        written.insert(row.Named());
    std::vector<std::string> sources; // every file below the source root, '/'-separated
    for (auto it = fs::recursive_directory_iterator(SourceRoot()); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string name = it->path().filename().string();
        if (it->is_directory() &&
            (name == "build" || name[0] == '.' || fs::exists(it->path() / "CMakeCache.txt")))
            it.disable_recursion_pending();
        else if (it->is_regular_file())
            sources.push_back("/" + fs::relative(it->path(), SourceRoot()).generic_string());
    }
    size_t checked = 0;
    for (const SPage& page : Pages())
        for (const std::string& span : CodeSpans(page.text))
        {
            if (!(std::regex_match(span, path) || std::regex_match(span, sourceFile)) ||
                span.find("NAME") != std::string::npos || written.count(span))
                continue;
            ++checked;
            const std::string buildPrefix = "build/";
            if (span.compare(0, buildPrefix.size(), buildPrefix) == 0)
            {
                const fs::path built = fs::path(build_paths::kBuildFolder) / span.substr(buildPrefix.size());
                EXPECT_TRUE(fs::exists(built)) << page.name << " names " << span << ", which the build ("
                                               << build_paths::kBuildFolder << ") did not make";
                continue;
            }
            const bool found = fs::exists(SourceRoot() / span) || fs::exists(fs::path(build_paths::kDataRoot) / span) ||
                               fs::exists(fs::path(build_paths::kProgramFolder) / span) ||
                               std::any_of(sources.begin(), sources.end(), [&span](const std::string& path) {
                                   return path.size() > span.size() &&
                                          path.compare(path.size() - span.size(), span.size(), span) == 0 &&
                                          path[path.size() - span.size() - 1] == '/';
                               });
            EXPECT_TRUE(found) << page.name << " names " << span << ", which is nowhere";
        }
    EXPECT_GT(checked, 20u) << "the pages name their scripts and tools";
}

TEST(Docs, TheCrashFilesNamedAreTheOnesTheProgramWrites)
{
    const std::set<std::string> written = Literals(SourceRoot() / "app", std::regex(R"re("(crash\.[a-z]+)")re"));
    size_t named = 0;
    for (const std::string& span : CodeSpans(Pages()[0].text))
        if (span.rfind("crash.", 0) == 0)
        {
            ++named;
            EXPECT_TRUE(written.count(span)) << span;
        }
    EXPECT_GT(named, 0u) << "the README names the crash log";
}

// A new user's home with a profile already named (the main page asks for a
// name otherwise). The README's console commands run in the order of its
// table: the first at once, each later one a second of game time after the
// one before it and once no save is being written, as a player types them.
// Then every path of the README's file table is in the user folder.
TEST(Docs, TheReadmesCommandsRunAndTheUserFilesItNamesAreWritten)
{
    const fs::path home = fs::temp_directory_path() / ("corv-docs-home-" + std::to_string(getpid()));
    fs::remove_all(home);
    const fs::path userFolder = home / "Documents" / "Corvane";
    fs::create_directories(userFolder / "profiles" / "docs");
    std::ofstream(userFolder / "profiles.cfg") << "active_profile = docs\n";

    std::string commands;
    int delay = 0;
    for (const STableRow& row : RowsOfKind("command"))
        if (row.page == "README.md")
        {
            commands += delay == 0 ? row.Named() + "\n"
                                   : "sqrun command_when_saved " + std::to_string(delay) + " " + row.Named() + "\n";
            ++delay;
        }
    ASSERT_EQ(commands.rfind("map sample\n", 0), 0u) << "the table starts by loading the level:\n" << commands;
    const SCorvRun run = RunCorvCommands({{"HOME", home.string()},
                                          {"XDG_CONFIG_HOME", (home / ".config").string()},
                                          {"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "3000"}},
                                         commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("Command file \"")) << "every line runs: " << run.output;
    EXPECT_TRUE(run.Has("report: save: per-user folder " + (home / "Documents" / "Corvane").string() + ","))
        << run.output;
    // "map sample", then the level again from the save.
    EXPECT_EQ(run.After("report: world: levels loaded by the scripts "), "2, failed 0") << run.output;
    EXPECT_TRUE(run.Has("save game: restored sample")) << "the save loaded back: " << run.output;
    EXPECT_TRUE(run.Has("command_when_saved: quit\n")) << run.output;
    EXPECT_TRUE(run.After("report: save: game saves: ").find(", loaded 1,") != std::string::npos) << run.output;

    const std::vector<STableRow> files = RowsOfKind("file");
    EXPECT_GE(files.size(), 5u) << "the README's file table";
    for (const STableRow& row : files)
    {
        std::string named = row.Named();
        for (size_t at = named.find("NAME"); at != std::string::npos; at = named.find("NAME"))
            named.replace(at, 4, "docs");
        const fs::path path = userFolder / named;
        if (named.find('*') == std::string::npos)
        {
            EXPECT_TRUE(named.back() == '/' ? fs::is_directory(path) : fs::is_regular_file(path))
                << row.page << ": " << named << " is not in the user folder";
            continue;
        }
        std::string glob; // the file name's pattern as a regular expression
        for (const char c : path.filename().string())
            glob += c == '*' ? std::string(".*") : c == '.' ? std::string("\\.") : std::string(1, c);
        bool matched = false;
        std::error_code missing;
        for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path(), missing))
            matched = matched || std::regex_match(entry.path().filename().string(), std::regex(glob));
        EXPECT_TRUE(matched) << row.page << ": nothing matches " << named;
    }
    fs::remove_all(home);
}
} // namespace
