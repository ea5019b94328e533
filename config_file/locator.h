// Finding a file in the current directory or in the folders named in PATH, trying default
// extensions on a name that has none.
#pragma once

#include <cstdint>

struct DosFindBlock;

// A path as the locator builds it: at most 79 characters and the NUL.
constexpr int PATH_BUFFER_SIZE = 80;
using PathBuffer = char[PATH_BUFFER_SIZE];

// Looks for name as it stands, then (for a name without a folder) in each folder of PATH, its
// entries separated by semicolons (a blank or a comma is part of a folder's name).
// Returns -1 with the path found in result, else 0. A candidate that would not fit the buffer
// is skipped. Given found, the entry of the file found goes there.
int16_t find_file_on_path(PathBuffer& result, const char* name, const char* extensions,
                          DosFindBlock* found = nullptr);
// Tests the candidate as it is when it has an extension, else with each extension of the list
// (items separated by blanks, commas or semicolons). Returns -1 with the name found in candidate.
int16_t find_with_extensions(PathBuffer& candidate, const char* extensions,
                             DosFindBlock* found = nullptr);
// -1 when the directory search finds a file at path, else 0 (and no host reason kept).
int16_t file_exists(const char* path, DosFindBlock* found = nullptr);
// The extension text of the last component of path (after its dot), or the end of path.
const char* find_extension(const char* path);
// Ends path at the dot of its last component's extension, if it has one.
void cut_extension(char* path);
// Ends a non-empty folder text with a backslash.
void append_backslash(PathBuffer& directory);
