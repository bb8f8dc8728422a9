/*
 * Builds the report text and its file using only memory the caller supplies. A small appending
 * writer lies beneath both the report and the file names, and records when something was cut. The
 * map parser turns the kernel's text into address ranges; the formatter looks up the fault and
 * each printed frame in them, giving module and offset where a range matches and the bare address
 * otherwise. The parsed ranges point into the map text, so that text must outlive them.
 */
#include "app/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ReportText::ReportText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
  if (capacity_ > 0) buffer_[0] = 0;
}

ReportText& ReportText::Append(const char* text, size_t length) {
  // Handled first because room() computes capacity_ - 1, which would wrap to a huge number for a
  // buffer of no bytes.
  if (capacity_ == 0) {
    cut_ = cut_ || length > 0;
    return *this;
  }
  // The room leaves out the zero byte: with capacity 32 and 30 bytes used it is 1, so a longer
  // text keeps its first character and sets the cut mark.
  if (length > room()) {
    length = room();
    cut_ = true;
  }
  std::memcpy(buffer_ + size_, text, length);
  size_ += length;
  buffer_[size_] = 0;
  return *this;
}

ReportText& ReportText::Append(const char* text) { return Append(text, std::strlen(text)); }

ReportText& ReportText::Hex(uint64_t value, int min_digits) {
  // Sixteen digits hold any 64-bit value, and padding stops there too. Digits come out lowest
  // first and are then turned round: 0x1F with four digits is collected as F, 1, 0, 0 and printed
  // as 001F. Zero still gives one digit.
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n < min_digits && n < 16) digits[n++] = '0';
  char out[16];
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return Append(out, static_cast<size_t>(n));
}

ReportText& ReportText::Dec(uint64_t value) {
  // The largest 64-bit value has exactly 20 decimal digits.
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char out[20];
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return Append(out, static_cast<size_t>(n));
}

ReportText& ReportText::Dec2(uint64_t value) {
  if (value < 10) Append("0", 1);
  return Dec(value);
}

CivilTime CivilFromUnix(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds towards zero, so times before 1970 need a step back: -1 gives day 0 and rest
  // -1, corrected to day -1 and 86399, which is 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to the proleptic Gregorian calendar, counted from 1 March 0000.
  const int64_t z = days + 719468;
  // An era is 400 years or 146097 days. The shift for negative z makes the division round down.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days to get the year within the era. For second 0, z is 719468, era 4, doe
  // 135080, yoe 369 and doy 306.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so the leap day falls at the end of the year. Day 306 gives mp 10,
  // which becomes day 1, month 1.
  const int64_t mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the following calendar year: 369 + 1600 + 1 = 1970.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

void ReportBaseName(const CivilTime& utc, char* out) {
  // The numbers are not padded, so different times can share a name: 11 January and 1 November
  // both begin with "bug111". The numbered suffixes of CreateReportFile keep such files apart.
  ReportText text(out, 32);
  text.Append("bug").Dec(utc.month).Dec(utc.day).Dec(utc.hour).Dec(utc.minute).Dec(utc.second);
}

namespace {

// Leaves p at the first character that is not a hex digit, which the caller uses to check for the
// dash. Returns false when there was no digit.
bool parse_hex(const char*& p, const char* end, uintptr_t& value) {
  value = 0;
  const char* start = p;
  for (; p < end; ++p) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = (value << 4) | static_cast<uintptr_t>(digit);
  }
  return p > start;
}

}  // namespace

size_t ParseModuleMap(char* text, size_t length, ModuleRange* out, size_t max) {
  size_t count = 0;
  char* line = text;
  char* const end = text + length;
  while (line < end) {
    char* eol = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (!eol) eol = end;
    // start-end perms offset dev inode path
    const char* p = line;
    uintptr_t start = 0, stop = 0;
    bool ok = parse_hex(p, eol, start) && p < eol && *p == '-';
    if (ok) {
      ++p;
      ok = parse_hex(p, eol, stop);
    }
    // The path is the first field that starts with '/'.
    char* path = ok ? static_cast<char*>(std::memchr(const_cast<char*>(p), '/', static_cast<size_t>(eol - p))) : nullptr;
    // Replaces the newline so that the path ends here. A last line without a newline has nothing
    // to replace, so the caller must provide a zero byte at text[length].
    if (eol < end) *eol = 0;
    // Mappings without a slash, such as anonymous memory or [heap], are dropped here.
    if (ok && path && stop > start) {
      // Neighbouring mappings of one file are joined: 1000-2000 and 2000-5000 become 1000-5000.
      // Only the last entry is compared, so a file interrupted by another one is listed twice.
      // With the array full, new files are dropped but the last entry can still grow.
      if (count > 0 && std::strcmp(out[count - 1].path, path) == 0) {
        if (start < out[count - 1].base) out[count - 1].base = start;
        if (stop > out[count - 1].end) out[count - 1].end = stop;
      } else if (count < max) {
        out[count++] = ModuleRange{start, stop, path};
      }
    }
    line = eol + 1;
  }
  return count;
}

const ModuleRange* FindModule(const ModuleRange* modules, size_t count, uintptr_t address) {
  // The end is exclusive, and the first matching range wins.
  for (size_t i = 0; i < count; ++i)
    if (address >= modules[i].base && address < modules[i].end) return &modules[i];
  return nullptr;
}

uint32_t ExceptionCodeForSignal(int signal, int si_code) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS: return kAccessViolation;
    case SIGILL: return kIllegalInstruction;
    case SIGTRAP: return kBreakpoint;
    case SIGABRT: return kAbort;
    case SIGFPE:
      switch (si_code) {
        case FPE_INTOVF: return kIntegerOverflow;
        case FPE_FLTDIV: return kFloatDivideByZero;
        case FPE_FLTRES: return kFloatInexactResult;
        case FPE_FLTINV: return kFloatInvalidOperation;
        case FPE_FLTOVF: return kFloatOverflow;
        case FPE_FLTUND: return kFloatUnderflow;
        default: return kIntegerDivideByZero;
      }
    default: return 0;
  }
}

size_t FormatCrashReport(const CrashFacts& f, char* buffer, size_t capacity) {
  ReportText t(buffer, capacity);
  constexpr int kAddressDigits = sizeof(uintptr_t) * 2;
  t.Append(f.build).Append("\n");
  t.Append("\r\nSystem:  ").Append(f.system);
  t.Append("\r\nProcess:  ").Append(f.process);
  if (const ModuleRange* m = FindModule(f.modules, f.module_count, f.address)) {
    t.Append("\r\nModule:  ").Append(m->path);
    if (f.module_modified_local >= 0) {
      const CivilTime c = CivilFromUnix(f.module_modified_local);
      t.Append("\r\nDate Modified:  ").Dec2(c.month).Append("/").Dec2(c.day).Append("/").Dec(c.year);
    }
  } else {
    t.Append("\r\nException Addr:  ").Hex(f.address, kAddressDigits);
  }
  t.Append("\r\nException Code:  ").Hex(f.code, 8);
  if (f.code == kAccessViolation && f.has_access)
    t.Append("\r\n").Append(f.write ? "Write" : "Read").Append(" Address:  ").Hex(f.access_address, kAddressDigits);
  t.Append("\r\nInstruction:");
  for (size_t i = 0; i < f.instruction_length; ++i) t.Append(" ").Hex(f.instruction[i], 2);
  t.Append("\r\nRegisters:");
  for (size_t i = 0; i < f.register_count; ++i) {
    t.Append(i % 4 == 0 ? "\r\n" : "  ").Append(f.registers[i].label).Append(": ");
    t.Hex(f.registers[i].value, f.registers[i].digits);
  }
  t.Append("\r\nCall Stack:");
  const ModuleRange* last = nullptr;
  for (size_t i = 0; i < f.frame_count && i < kMaxReportFrames; ++i) {
    const uintptr_t address = f.frames[i];
    if (const ModuleRange* m = FindModule(f.modules, f.module_count, address)) {
      // The base and path are printed only when the module changes, so consecutive frames of one
      // module share a heading.
      if (m != last) {
        t.Append("\r\n").Hex(m->base, kAddressDigits).Append("  ").Append(m->path);
        last = m;
      }
      // With base 0x7F0000001000, the address 0x7F0000001234 prints as +00000234.
      t.Append("\r\n  +").Hex(address - m->base, 8);
      if (i == 0) t.Append("  Exception Offset");
    } else {
      t.Append("\r\n").Hex(address, kAddressDigits);
      // Forgets the module, so that its heading is repeated after an address outside all ranges.
      last = nullptr;
    }
  }
  return t.size();
}

int CreateReportFile(const char* folder, const char* base, char* path_out, size_t capacity) {
  for (int n = 0; n < 100; ++n) {
    ReportText path(path_out, capacity);
    path.Append(folder);
    if (path.size() > 0 && path.data()[path.size() - 1] != '/') path.Append("/");
    path.Append(base);
    if (n > 0) path.Append("_").Dec(static_cast<uint64_t>(n));
    path.Append(".txt");
    // A shortened name could point to some other place, so it is never opened.
    if (path.cut()) return -1;  // the name did not fit
    // O_EXCL makes the check and the creation one step; two processes faulting in the same second
    // cannot get the same file.
    const int fd = ::open(path_out, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    // Only a taken name is worth another number. Other errors, such as a missing folder, would
    // come back for each suffix.
    if (errno != EEXIST) return -1;
  }
  return -1;
}
