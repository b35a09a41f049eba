// Shared pieces of the host tests: a ReportFn and a LogFn that record what
// they get, and a way back to empty disk roles between cases.
#pragma once
#include <string>
#include <vector>

struct Machine;

struct Report {
    int error;        // the error flag as given
    std::string text; // the text as given
};

// A ReportFn that records each call.
void report_record(int error, const char* text);
std::vector<Report>& recorded_reports();
// The recorded texts of one kind: errors (flag nonzero) or information.
std::vector<std::string> recorded_texts(bool errors);

// A LogFn that records each line.
void log_record(const char* line);
std::vector<std::string>& recorded_lines();

// Frees every role's buffer and clears the role table and both recorders.
void host_reset();

// Boots as the window loop does: the roles attached, then the boot layout
// in the drives; the recorders are cleared afterwards.
void host_boot(Machine& m);
