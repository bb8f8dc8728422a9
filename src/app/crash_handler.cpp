/*
 * Turns the first fatal signal of the process into a text report on disk. Installation fills one
 * static state block with strings and folder paths, runs the unwinder once and registers the
 * handler. On a fault the handler claims an atomic flag, reads the module map, gathers registers
 * and instruction bytes, writes the report with a single frame, rewrites it with the walked stack,
 * then starts the program as reporter, waits for it and exits. Signal actions belong to the whole
 * process, but the alternate stack belongs to one thread, so other threads have to install their
 * own.
 */
#include "app/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "app/build_info.h"
#include "app/crash_report.h"
#include "platform/app_folder.h"

extern char** environ;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kReportBytes = 8000;
constexpr size_t kAltStackBytes = 128 * 1024;

// Everything the handler touches lives here, prepared at installation: the
// handler itself allocates nothing.
struct CrashState {
  // Set by the first fault and never cleared, so every later one, on whichever thread, gets the
  // default action instead of a report.
  std::atomic<int> taken{0};
  std::atomic<bool> main_window{false};
  bool start_reporter = true;
  char build[256] = {};
  char system[512] = {};
  char exe[PATH_MAX] = {};
  char program_folder[PATH_MAX] = {};
  char user_folder[PATH_MAX] = {};
  // Worked out at installation because localtime_r is not async-signal-safe. The offset in force
  // then is used for the rest of the run.
  long utc_offset = 0;  // seconds east of UTC
  char report[kReportBytes] = {};
  // This buffer alone is four times the size of the alternate stack, so it has to be static and
  // not a local of the handler.
  char maps[512 * 1024] = {};
  // The paths in here point into maps, which must therefore stay unchanged until the last report
  // is written.
  ModuleRange modules[2048];
  void* raw_frames[64] = {};
  // Kept apart from raw_frames because the report's list starts with the faulting address and
  // leaves out the handler's own frames when they can be told apart.
  uintptr_t frames[64] = {};
  uint8_t instruction[16] = {};
  char path[PATH_MAX + 64] = {};
};
CrashState g_state;

// Cuts what does not fit and always terminates: 300 characters into the 256 bytes of build keep
// the first 255. The capacity must be at least 1, or the subtraction wraps.
void copy_text(char* to, size_t capacity, const std::string& from) {
  const size_t n = from.size() < capacity - 1 ? from.size() : capacity - 1;
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (!memory) return;
    // The stack is switched off before its memory is unmapped; in the other order a signal
    // arriving in between would run on memory that is gone.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory, kAltStackBytes);
  }
};
thread_local AltStack t_alt_stack;

void install_alt_stack() {
  if (t_alt_stack.memory) return;
  void* memory = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackBytes;
  // A thread for which this fails still reports faults, but on its ordinary stack, so a stack
  // overflow there cannot be handled.
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, kAltStackBytes);
    return;
  }
  // Set only after the kernel took the stack, so the destructor undoes nothing that was not
  // installed, and a second call on this thread returns early.
  t_alt_stack.memory = memory;
}

// Reads what can be read of the bytes at an address of our own memory.
size_t read_own_memory(uintptr_t address, uint8_t* out, size_t length) {
  // The kernel does the copying and returns an error for an unmapped address where a plain load
  // would fault again. Going byte by byte gives an exact count: five bytes before an unreadable
  // page yield 5, and a jump to null yields 0.
  size_t n = 0;
  for (; n < length; ++n) {
    iovec local{out + n, 1};
    iovec remote{reinterpret_cast<void*>(address + n), 1};
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != 1) break;
  }
  return n;
}

size_t read_maps(char* buffer, size_t capacity) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t total = 0;
  // The kernel hands this file out in pieces, so one read is not enough. A map larger than the
  // buffer is cut, and no zero byte is added.
  while (total < capacity) {
    const ssize_t n = ::read(fd, buffer + total, capacity - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  return total;
}

// Makes every folder of the path, as mkdir -p does.
void make_folders(char* path) {
  // Starts behind the first character so that a leading slash makes no empty name; the path must
  // not be empty. Results of mkdir are ignored because existing folders fail too, and creating the
  // report afterwards shows whether the folder is usable.
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    ::mkdir(path, 0755);
    *p = '/';
  }
  ::mkdir(path, 0755);
}

int open_report(const char* base) {
  int fd = -1;
  if (g_state.program_folder[0] && ::access(g_state.program_folder, W_OK) == 0)
    fd = CreateReportFile(g_state.program_folder, base, g_state.path, sizeof g_state.path);
  // Also reached when the program folder passed the access check but the file could not be created
  // there.
  if (fd < 0 && g_state.user_folder[0]) {
    make_folders(g_state.user_folder);
    fd = CreateReportFile(g_state.user_folder, base, g_state.path, sizeof g_state.path);
  }
  // A failed attempt can leave a name in the buffer. Clearing it hands the reporter an empty path
  // instead of a file that does not exist.
  if (fd < 0) g_state.path[0] = 0;
  return fd;
}

void start_reporter() {
  const char* mode = g_state.main_window.load() ? kCrashReportSwitch : kCrashReportBoxSwitch;
  char* argv[] = {g_state.exe, const_cast<char*>(mode), g_state.path, nullptr};
  // vfork runs no atfork handlers, which could wait for a lock the faulting thread holds. The
  // child borrows this memory until execve or _exit, so it must change nothing the parent still
  // needs.
  const pid_t child = ::vfork();
  if (child == 0) {
    // The fault's signal is blocked here and exec keeps the mask.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(g_state.exe, argv, environ);
    ::_exit(127);
  }
  if (child < 0) return;
  // The program ends when its user has seen the report.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Fills out and returns the count. The x86-64 branch writes 18 entries, so the caller's array of
// 24 has to stay at least that large.
size_t collect_registers(const ucontext_t* context, ReportRegister* out) {
#if defined(__x86_64__)
  const greg_t* r = context->uc_mcontext.gregs;
  const ReportRegister regs[] = {
      {"RAX", uint64_t(r[REG_RAX]), 16}, {"RBX", uint64_t(r[REG_RBX]), 16}, {"RCX", uint64_t(r[REG_RCX]), 16},
      {"RDX", uint64_t(r[REG_RDX]), 16}, {"RSI", uint64_t(r[REG_RSI]), 16}, {"RDI", uint64_t(r[REG_RDI]), 16},
      {"RSP", uint64_t(r[REG_RSP]), 16}, {"RBP", uint64_t(r[REG_RBP]), 16}, {"R8", uint64_t(r[REG_R8]), 16},
      {"R9", uint64_t(r[REG_R9]), 16},   {"R10", uint64_t(r[REG_R10]), 16}, {"R11", uint64_t(r[REG_R11]), 16},
      {"R12", uint64_t(r[REG_R12]), 16}, {"R13", uint64_t(r[REG_R13]), 16}, {"R14", uint64_t(r[REG_R14]), 16},
      {"R15", uint64_t(r[REG_R15]), 16}, {"RIP", uint64_t(r[REG_RIP]), 16}, {"EFlags", uint64_t(r[REG_EFL]) & 0xFFFFFFFF, 8},
  };
  size_t n = 0;
  for (const ReportRegister& reg : regs) out[n++] = reg;
  return n;
#elif defined(__aarch64__)
  const auto& m = context->uc_mcontext;
  out[0] = {"PC", uint64_t(m.pc), 16};
  out[1] = {"SP", uint64_t(m.sp), 16};
  out[2] = {"FP", uint64_t(m.regs[29]), 16};
  out[3] = {"LR", uint64_t(m.regs[30]), 16};
  return 4;
#else
  (void)context;
  (void)out;
  return 0;
#endif
}

uintptr_t fault_pc(const ucontext_t* context, const siginfo_t* info) {
#if defined(__x86_64__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
  (void)context;
  return reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

bool fault_was_write(const ucontext_t* context) {
#if defined(__x86_64__)
  // Bit 1 of the page-fault error code: the access was a write.
  return (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
  (void)context;
  return false;
#endif
}

// Writes the whole text, with its terminating zero byte, from the file's
// start (a longer text replaces a shorter one entirely).
void write_report(int fd, const CrashFacts& facts) {
  if (fd < 0) return;
  const size_t length = FormatCrashReport(facts, g_state.report, sizeof g_state.report);
  size_t written = 0;
  // The extra byte is the terminating zero. The formatted length is at most 7999, so length + 1
  // stays within the 8000 bytes of the buffer.
  while (written < length + 1) {
    const ssize_t n = ::pwrite(fd, g_state.report + written, length + 1 - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

void on_fault(int signal, siginfo_t* info, void* raw_context) {
  CrashState& s = g_state;
  if (s.taken.exchange(1) != 0) {
    // A fault while the first is reported: the system's own handling.
    struct sigaction dfl {};
    // The signal is blocked while its handler runs, so the raised one stays pending and takes the
    // default action as soon as this function returns.
    dfl.sa_handler = SIG_DFL;
    ::sigaction(signal, &dfl, nullptr);
    ::raise(signal);
    return;
  }
  const auto* context = static_cast<const ucontext_t*>(raw_context);

  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char base[32];
  ReportBaseName(CivilFromUnix(now.tv_sec), base);

  // One byte is held back and stays zero: it ends the last path when the text was cut in the
  // middle of a line.
  const size_t maps_length = read_maps(s.maps, sizeof s.maps - 1);
  const size_t module_count = ParseModuleMap(s.maps, maps_length, s.modules, sizeof s.modules / sizeof s.modules[0]);

  CrashFacts f;
  f.build = s.build;
  f.system = s.system;
  f.process = s.exe;
  f.code = ExceptionCodeForSignal(signal, info->si_code);
  f.address = fault_pc(context, info);
  // Only for these two signals is si_addr treated as the address that was accessed.
  if (signal == SIGSEGV || signal == SIGBUS) {
    f.has_access = true;
    f.write = fault_was_write(context);
    f.access_address = reinterpret_cast<uintptr_t>(info->si_addr);
  }
  f.instruction = s.instruction;
  f.instruction_length = read_own_memory(f.address, s.instruction, sizeof s.instruction);
  ReportRegister registers[24];
  f.registers = registers;
  f.register_count = collect_registers(context, registers);
  f.modules = s.modules;
  f.module_count = module_count;
  if (const ModuleRange* m = FindModule(s.modules, module_count, f.address)) {
    struct stat st {};
    // The offset is added here because the formatter converts without time zones. With 7200
    // seconds, a file changed at 23:30 UTC shows the next day's date. If stat fails, the field
    // keeps -1 and the date is left out.
    if (::stat(m->path, &st) == 0) f.module_modified_local = st.st_mtime + s.utc_offset;
  }

  // First without the stack: should walking a broken stack fault, the
  // report still holds the rest.
  s.frames[0] = f.address;
  f.frames = s.frames;
  f.frame_count = 1;
  const int fd = open_report(base);
  write_report(fd, f);

  // The walk passes this handler and the signal frame first; the faulting
  // address itself starts the report's stack.
  const int walked = ::backtrace(s.raw_frames, static_cast<int>(sizeof s.raw_frames / sizeof s.raw_frames[0]));
  // Stays -1 when the walk does not contain the faulting address, for example after a jump to a
  // bad pointer. Then the whole walk is copied, handler frames included.
  int from = -1;
  for (int i = 0; i < walked; ++i)
    if (reinterpret_cast<uintptr_t>(s.raw_frames[i]) == f.address) {
      // The address already sits in frames[0], so copying starts one behind it: a match at index 2
      // copies from index 3.
      from = i + 1;
      break;
    }
  size_t count = 1;
  for (int i = from < 0 ? 0 : from; i < walked && count < sizeof s.frames / sizeof s.frames[0]; ++i)
    s.frames[count++] = reinterpret_cast<uintptr_t>(s.raw_frames[i]);
  f.frame_count = count;
  write_report(fd, f);
  if (fd >= 0) ::close(fd);
  // An empty exe means its path could not be read at installation, which leaves nothing to start.
  if (s.start_reporter && s.exe[0]) start_reporter();
  ::_exit(255);
}

}  // namespace

void InstallCrashHandler(bool start_reporter) {
  CrashState& s = g_state;
  s.start_reporter = start_reporter;
  copy_text(s.build, sizeof s.build, GetBuildString());
  const SystemVersion v = ReadSystemVersion();
  std::string system = v.name + " " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                       std::to_string(v.build) + " (" + v.release;
  utsname u{};
  if (::uname(&u) == 0) system += std::string(", ") + u.machine;
  copy_text(s.system, sizeof s.system, system + ")");
  // readlink adds no zero byte, hence the spare one. On failure the next line writes the zero at
  // index 0.
  const ssize_t n = ::readlink("/proc/self/exe", s.exe, sizeof s.exe - 1);
  s.exe[n > 0 ? n : 0] = 0;
  copy_text(s.program_folder, sizeof s.program_folder, platform::GetAppFolder().string());
  copy_text(s.user_folder, sizeof s.user_folder, platform::user_data_folder().string());
  const time_t t = ::time(nullptr);
  tm local{};
  if (::localtime_r(&t, &local)) s.utc_offset = local.tm_gmtoff;
  // The first walk loads the unwinder; in the handler it must be there.
  void* warm[2];
  ::backtrace(warm, 2);

  install_alt_stack();
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // The other fault signals stay unblocked, so a different fault inside the handler enters it
  // again and ends in the branch for a second fault.
  sigemptyset(&action.sa_mask);
  // Registered last, when the state the handler reads is complete.
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

void InstallThreadCrashHandler() { install_alt_stack(); }

void SetCrashReportMainWindow(bool exists) { g_state.main_window.store(exists); }
