// Standard input read whole, for the commands that take a text or a file on it.
#pragma once

#include <cstddef>
#include <string>

// The name the messages give standard input.
inline constexpr char INPUT_NAME[] = "<stdin>";

// Reads standard input into bytes to its end, or no further than past limit (bytes then holds
// more than limit). An input left non-blocking (as some parent programs leave their pipes) is
// waited on as a blocking one. Returns the empty text, or the host's reason for a failed read.
std::string read_standard_input(size_t limit, std::string& bytes);
