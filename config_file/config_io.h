// Reading and writing KOB.CFG: the fixed part of the record, its key bindings, and the
// signature "KOB".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "program/config_record.h"

// Loads KOB.CFG into destination (or, given none, into a new allocation the caller releases
// with std::free).
// Returns the filled record, or none; error_number is 0 exactly when the whole file was valid.
ConfigRecord* load_config(ConfigRecord* destination);

// Takes the bytes of a whole KOB.CFG into record with the checks the load makes. Returns the
// error number the load would set: 0 for a valid file, ERR_END_OF_FILE where the bytes end in the
// record, ERR_BAD_FORMAT for a wrong count, signature or length. record may change either way.
int16_t config_from_image(const uint8_t* bytes, size_t size, ConfigRecord& record);

// Sorts the bindings of current_config and writes it where KOB.CFG was found (or creates it in
// the current directory). Returns error_number: 0 on success.
int16_t save_config();

// From now on load_config and save_config use this host path as given (no search, no DOS name
// rules) instead of locating KOB.CFG; none goes back to locating it. The text must outlive its use.
void use_config_file(const char* host_path);

// The host's name for the file that load_config and save_config would use now: the file named,
// or the KOB.CFG found, or KOB.CFG in the current directory. Leaves error_number as it was.
// Given found, it says whether the search found the file (never for a file named).
std::string config_host_path(bool* found = nullptr);

// The host's name for the file that the last load or save used (after a save: where it saved),
// without a new search; config_host_path's answer before either.
std::string config_used_host_path();

// What the last save_config did with the bytes of a file that the last load could not take:
// none for any other save, kept when they are in its backup beside it (BAK for the extension),
// passed_over where the backup's name takes no backup and the save went on without one,
// not_kept where the save failed for it, gone where the file there is no longer the one the
// load saw (same device, inode, size and modification time): no backup is taken of another.
enum class BackupOutcome { none, kept, passed_over, not_kept, gone };
BackupOutcome config_last_backup();

// Whether a save over a file the load could not take fails where that file's bytes cannot be
// kept in its backup (so by default); otherwise it goes on without a backup.
void config_require_backup(bool required);

// Orders two KeyBinding entries by key, compared as unsigned 32-bit numbers: -1, 0 or 1.
int compare_bindings(const void* a, const void* b);
