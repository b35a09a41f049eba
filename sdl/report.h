// Where host operations send their results for the user.
#pragma once

// Receives the result of a disk-image or state-file operation: error is
// nonzero for an error, 0 for information; text has no line end.
using ReportFn = void (*)(int error, const char* text);
