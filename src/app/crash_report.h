#pragma once
// The pieces of a crash report that the fault handler puts together. Every
// function here is async-signal-safe: no allocation, no locks, no stdio;
// text goes into the caller's fixed buffer and what does not fit is cut.
#include <cstddef>
#include <cstdint>

// Appends text to a fixed buffer; keeps room for a terminating zero byte.
class ReportText {
 public:
  ReportText(char* buffer, size_t capacity);
  ReportText& Append(const char* text);
  ReportText& Append(const char* text, size_t length);
  // Upper-case hex, at least min_digits digits.
  ReportText& Hex(uint64_t value, int min_digits);
  ReportText& Dec(uint64_t value);
  // Decimal with leading zeros to two digits.
  ReportText& Dec2(uint64_t value);
  size_t size() const { return size_; }
  size_t room() const { return capacity_ - 1 - size_; }
  const char* data() const { return buffer_; }
  // True when some text did not fit.
  bool cut() const { return cut_; }

 private:
  char* buffer_;
  size_t capacity_;
  size_t size_ = 0;
  bool cut_ = false;
};

struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// Seconds since 1970 (UTC) as calendar date and time.
CivilTime CivilFromUnix(int64_t seconds);

// "bug" + month + day + hour + minute + second, each a plain decimal number:
// 31 December 23:59:59 gives "bug1231235959", 2 January 03:04:05 "bug12345".
// out must hold 32 bytes.
void ReportBaseName(const CivilTime& utc, char* out);

// One loaded file of the process: the lowest and highest address of its
// mappings and its path (pointing into the parsed text).
struct ModuleRange {
  uintptr_t base = 0;
  uintptr_t end = 0;
  const char* path = nullptr;
};
// Reads the text of /proc/self/maps, in place (paths get their zero byte),
// into the file-backed modules, in map order. Returns how many were found.
size_t ParseModuleMap(char* text, size_t length, ModuleRange* out, size_t max);
// The module whose range holds the address, or null.
const ModuleRange* FindModule(const ModuleRange* modules, size_t count, uintptr_t address);

struct ReportRegister {
  const char* label;  // "RAX"
  uint64_t value;
  int digits;         // 16, or 8 for the flags
};

// What the handler found out about the fault.
struct CrashFacts {
  const char* build = "";    // the build string
  const char* system = "";   // "Linux 6.1.0 (6.1.0-18-amd64, x86_64)"
  const char* process = "";  // the program file
  uint32_t code = 0;         // the system's exception code for the signal
  uintptr_t address = 0;     // the faulting instruction
  bool has_access = false;   // an access violation: the accessed address
  bool write = false;
  uintptr_t access_address = 0;
  const uint8_t* instruction = nullptr;  // the bytes readable at the address
  size_t instruction_length = 0;
  const ReportRegister* registers = nullptr;
  size_t register_count = 0;
  const uintptr_t* frames = nullptr;  // the faulting address first, then return addresses
  size_t frame_count = 0;
  const ModuleRange* modules = nullptr;
  size_t module_count = 0;
  // Last change of the faulting module's file in local time, or -1.
  int64_t module_modified_local = -1;
};

// Exception codes the report's reader knows the faults by.
inline constexpr uint32_t kAccessViolation = 0xC0000005;
inline constexpr uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kIntegerOverflow = 0xC0000095;
inline constexpr uint32_t kFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kFloatOverflow = 0xC0000091;
inline constexpr uint32_t kFloatUnderflow = 0xC0000093;
inline constexpr uint32_t kBreakpoint = 0x80000003;
inline constexpr uint32_t kAbort = 0x40000015;
// The code for a signal and its si_code.
uint32_t ExceptionCodeForSignal(int signal, int si_code);

// Stack records printed at most.
inline constexpr size_t kMaxReportFrames = 20;

// Writes the report (lines end CR LF; the first line, the build string,
// ends with a lone LF), cut to the buffer, and returns its length; the
// zero byte after it is written too.
size_t FormatCrashReport(const CrashFacts& facts, char* buffer, size_t capacity);

// Creates folder/base.txt, never replacing a file: when it exists,
// base_1.txt, base_2.txt, ... up to 99. Returns the open descriptor (and
// the path in path_out, capacity bytes), or -1.
int CreateReportFile(const char* folder, const char* base, char* path_out, size_t capacity);
