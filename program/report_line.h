// The line on standard error that tells what became of the file, once the work is done.
#pragma once

#include <string>

// Writes line and a newline to standard error. When nobody reads it any more (a pipe whose reader
// has gone) the line is lost, and that is all: the program is not ended by SIGPIPE, and its exit
// status still tells what became of the file.
void report_line(const std::string& line);
