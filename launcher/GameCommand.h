#pragma once
// The game's command: the program the launcher starts and the arguments it
// passes on, and the texts made of them. Arguments travel as an array, one
// element each, never joined and split again, so any bytes (blanks, quotes,
// newlines, invalid UTF-8, empty strings) reach the game unchanged; the
// joined texts are only for the option search and the failure message, and
// nothing here has a length limit.

#include <string>
#include <vector>

// [program, arguments...]: the game's argument vector.
std::vector<std::string> GameArguments(const std::string& program, const std::vector<std::string>& arguments);

// words joined with single blanks, none before the first or after the last;
// "" for no words.
std::string JoinedWithBlanks(const std::vector<std::string>& words);

// The failure message's title and its text for the command line that was
// tried and the errno value the start failed with: the message says why
// (the program is missing, may not be executed, is no program, or the
// system's own words for anything else).
inline constexpr char kFailureTitle[] = "Corvane Launcher";
std::string FailureMessage(const std::string& triedCommandLine, int error);
