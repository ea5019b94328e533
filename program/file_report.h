// What the program tells outside the emulated PC about the file it edits: the terminal's title
// while it runs and one line on standard error at the end.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "config_file/config_io.h"
#include "program/main_routine.h"

// The text with every byte a terminal could take as a control (C0, DEL, C1, and bytes that are
// not well-formed UTF-8) shown as '?', so that a hostile file name cannot drive the terminal.
std::string printable(std::string_view text);
// Whether the terminal reads UTF-8 (the default). Where it does not, every byte from 0x80 up is
// shown as '?': the terminal may take any of 0x80 to 0x9F as a C1 control, inside a character
// too (the second byte of U+011B is 0x9B, CSI).
void printable_in_utf8(bool utf8);

// The absolute form of a host path: its folder with links resolved, its last component as given
// (a link stays named as the link). Made up from the current folder when the folder is missing.
std::string absolute_name(const std::string& host_path);

// "kobcfg: /abs/KOB.CFG", with " (new)" when there is no such file yet.
std::string title_text(const std::string& host_path);
// The same for a name already made absolute, whether the file exists known.
std::string title_for(const std::string& name, bool exists);

// "kobcfg: saved /abs/KOB.CFG", "kobcfg: /abs/KOB.CFG not saved: <reason>" or
// "kobcfg: nothing saved", without the newline. The reason is the host's own where it gave one,
// else the text of the error number.
std::string outcome_line(const RunOutcome& outcome, const std::string& host_path);
// The same for a name already made absolute.
std::string outcome_line_for(const RunOutcome& outcome, const std::string& name);

// After a save over a file that did not load, where its old bytes are: "kobcfg: the old bytes of
// /abs/KOB.CFG are kept in /abs/KOB.BAK", that they cannot be (the save failed for it), or a
// warning that they are not, or that the file had changed since and no backup was taken. Empty
// after any other save: a file that loaded gets no backup.
std::string backup_line(BackupOutcome backup, const std::string& host_path);

// Writes the lines that end a run for the file on standard error: after a save, or a save that
// failed for the backup, its backup_line where there is one, then the outcome_line_for name
// (host_path made absolute).
void report_outcome(const RunOutcome& outcome, BackupOutcome backup, const std::string& host_path,
                    const std::string& name);

// Why a name that is there is no file to load or save: a folder, a device or a pipe. None for a
// regular file.
const char* not_a_file_text(const struct stat& st);
