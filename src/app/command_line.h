#pragma once
// The program's command line: one text, the file to open or one of the
// switches the presentation add-in starts the program with.
#include <string>
#include <string_view>

// The arguments after the program name joined by single blanks, so an
// unquoted path with blanks (several arguments) is taken whole.
std::string JoinCommandLine(int argc, const char* const* argv);

// The file argument: a text that begins and ends with a double quote loses
// both; otherwise a leading or a trailing quote alone is dropped.
std::string FileArgumentFromCommandLine(std::string_view text);

enum class StartSwitch {
  kNone,          // a file to open, or nothing
  kAddinConfig,   // "-ppaddinconfig": the add-in's options
  kBeginRecord,   // "-ppbeginrecord": prepare a presentation recording
  kEndRecord,     // "-ppendrecord": end it
};
// Compares a lower-cased copy of the file argument with the switches.
StartSwitch ClassifyFileArgument(std::string_view file_argument);
