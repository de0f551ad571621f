// The program's command line: the options of a Linux program (--help, --version,
// --show, --tray) beside the two switches the program has always taken ("/Test :p"
// and "/sos", searched for in the rest of the line). It is read before anything
// starts, so --help and --version print and end without starting the program.
//
// Every option lives in one table (CommandLine.cpp) that both the parser and the
// --help text are made from; a new option is one row there and one member here.
#pragma once

#include <string>
#include <vector>

struct WcStartOptions {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  // --show: show the main window at start, or ask the running instance to show its own.
  bool show = false;
  // --tray: start hidden behind the notification icon (also the start without options).
  bool tray = false;
  // --driver NAME: what runs the cards ("sim", "networkmanager"); empty when not given
  // (shell/DriverChoice.h checks the name).
  std::string driver;
  // Everything that is not an option, joined by blanks: where "/Test :p" and "/sos" are found.
  std::string switches;
  // Action::Error: what was wrong, in one line.
  std::string error;
};

// Reads the arguments after the program name.
WcStartOptions ParseStartOptions(const std::vector<std::string>& args);
WcStartOptions ParseStartOptions(int argc, char** argv);

// The text --help prints, and the one --version prints.
std::string StartOptionsHelp();
std::string StartVersionText();
