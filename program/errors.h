// Error numbers: the process-wide error variable and the texts shown for its values.
#pragma once

#include <cstdint>

// 0 means no error. The file operations clear it when they start and the platform's file
// services set it when they fail.
extern int16_t error_number;

constexpr int16_t ERR_END_OF_FILE = 1; // the stream met the end of the file
constexpr int16_t ERR_NO_MEMORY = 8;
constexpr int16_t ERR_BAD_FORMAT = 21; // KOB.CFG has a wrong signature or length

constexpr int ERROR_TEXT_COUNT = 48;
extern const char* const ERROR_TEXTS[ERROR_TEXT_COUNT];

// The text for an error number; the empty text for a number outside 0 to 47.
const char* error_text(int16_t number);
