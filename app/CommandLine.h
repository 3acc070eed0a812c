#pragma once
// The command line: unattended use without any window. A start with options such as
// --import runs here on a QGuiApplication (offscreen platform unless one is set), takes no
// part in the single-instance guard and opens no UDP port; a plain start opens the windows.
//
// Options and actions live in two tables in CommandLine.cpp: a row per option (its names,
// description, value and the actions it belongs to) and a row per action (the option that asks
// for it and the function that does it). A run does exactly one action.

namespace CommandLine {

// True when the arguments ask for a command-line run: an argument beginning with "--", or
// -h, -v or -? (single-dash options of Qt such as -platform or -session still open the
// windows).
bool Wanted(int argc, char **argv);

// Creates the application object, parses the options and runs the actions; returns the exit
// code (CommandExit in app/CommandContext.h).
int Run(int argc, char **argv);

}   // namespace CommandLine
