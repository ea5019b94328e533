// Where a DOS path leads on the host: no drive, '/' for '\', and each component that does not
// exist as spelled matched case-blind (A to Z against a to z), the first such name in byte order
// winning. The exact spelling is always tried first; a folder unchanged since its last scan is
// not scanned again, and a large folder is asked for each spelling instead of read whole.
#pragma once

#include <string>
#include <sys/stat.h>

struct DosResolved {
    std::string host;
    bool exists; // st holds the file (links followed)
    int error;   // else the errno of the failed stat
    bool folder_exists;
    struct stat st;
};

DosResolved dos_resolve(const char* dos_path);
// Only the host path of dos_resolve.
std::string dos_resolved_path(const char* dos_path);
// The folder part of a host path: "." for a bare name.
std::string dos_folder_of(const std::string& host);
// True: every path is a host path, used exactly as given.
void dos_names_use_host(bool on);
