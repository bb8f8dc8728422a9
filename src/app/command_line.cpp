/*
 * Turns the arguments into one text, takes the quotes off its ends, and tells start switches from
 * a file to open. The functions are meant to run in that order, each on the result of the one
 * before.
 */
#include "app/command_line.h"

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

std::string FileArgumentFromCommandLine(std::string_view text) {
  const bool leading = !text.empty() && text.front() == '"';
  // A lone quote counts as leading but not trailing, so it gives an empty text.
  const bool trailing = text.size() >= 2 && text.back() == '"';
  if (leading && trailing) return std::string(text.substr(1, text.size() - 2));
  if (leading) return std::string(text.substr(1));
  if (!text.empty() && text.back() == '"') return std::string(text.substr(0, text.size() - 1));
  return std::string(text);
}

StartSwitch ClassifyFileArgument(std::string_view file_argument) {
  std::string lower(file_argument);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "-ppaddinconfig") return StartSwitch::kAddinConfig;
  if (lower == "-ppbeginrecord") return StartSwitch::kBeginRecord;
  if (lower == "-ppendrecord") return StartSwitch::kEndRecord;
  return StartSwitch::kNone;
}
