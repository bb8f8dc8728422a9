#pragma once
// The fault handler: a fault on any thread (invalid access, illegal
// instruction, arithmetic fault, abort) writes one text report, starts the
// program again as its reporter to show it, and ends the process with exit
// code 255. Only the first fault of a process is reported; a fault while
// the report is made ends the process without one.
//
// The report, "bug" + month, day, hour, minute, second of the UTC time +
// ".txt" (a "_1", "_2", ... before ".txt" when that file exists; none is ever
// replaced), goes into the program folder, or into the user's data folder
// when the program folder is not writable.

// Reporter switches: the program started with one of these and the report's
// path shows the report dialog, or (no main window existed at the fault) a
// message box with the report's path.
inline constexpr char kCrashReportSwitch[] = "--crash-report";
inline constexpr char kCrashReportBoxSwitch[] = "--crash-report-box";

// Installs the handler for the process and an alternate signal stack for the
// calling thread. Reads what the report needs of the build, the system and
// the folders now, so call it after the product name is set. The reporter
// itself passes false: a fault of its own is reported without a reporter.
void InstallCrashHandler(bool start_reporter = true);
// A worker thread calls this first: its own alternate stack, so that even
// its stack running out is reported.
void InstallThreadCrashHandler();
// Whether the main window exists now (which reporter form is started).
void SetCrashReportMainWindow(bool exists);
