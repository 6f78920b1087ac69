#pragma once
// Telling the player that the game could not be started: a warning box
// with an OK button, or a line "title: text" on standard error when dialogs
// are switched off (CORV_NO_DIALOGS) or no box can be shown (no display).

#include <string>

// value: the CORV_NO_DIALOGS variable's value, null when unset; "1" and any
// text but "" and "0" switch dialogs off.
bool DialogsSwitchedOff(const char* value);

// Shows text under title and returns once the player closed the box.
void ShowFailure(const std::string& title, const std::string& text, bool dialogsOff);
