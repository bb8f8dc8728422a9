/*
 * Scans the format once from left to right, copying plain text and handing each integer conversion
 * to snprintf with the next argument.
 */
#include "export/progress_format.h"

#include <cstdio>

std::string FormatProgress(const std::string& format, int32_t position, int32_t total) {
  const int32_t args[2] = {position, total};
  int next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // %[flags][width]d|i|u
    size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ 0#").find(format[j]) != std::string_view::npos) ++j;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
    // The length test counts the percent sign, flags and width, so "%05d" measures 3; anything
    // above 8 stays text.
    if (j < format.size() && (format[j] == 'd' || format[j] == 'i' || format[j] == 'u') && j - i <= 8) {
      const std::string spec = format.substr(i, j - i) + (format[j] == 'u' ? "u" : "d");
      char buf[64];
      // Conversions past the second print 0: "%d/%d/%d" with 3 and 10 gives "3/10/0".
      const int32_t v = next < 2 ? args[next] : 0;
      ++next;
      if (format[j] == 'u') std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned>(v));
      else std::snprintf(buf, sizeof buf, spec.c_str(), v);
      out += buf;
      i = j;
    } else {
      // Only the percent sign is copied; the loop then copies the rest as text.
      out.push_back('%');
    }
  }
  return out;
}
