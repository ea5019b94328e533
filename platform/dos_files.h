// The DOS file services on a POSIX host: find first, open, create, read, write, close, delete,
// and the few services that let a file be replaced without ever being lost.
//
// Paths are DOS paths: the backslash separates folders and maps to '/'. A drive prefix ("C:")
// names the one Linux file tree: "C:\BIN" is /BIN and "C:KOB.CFG" is KOB.CFG in the current
// directory, whatever the letter. A path component that does not exist as spelled is matched
// case-blind (A to Z against a to z), the first such name in byte order winning, so a DOS name
// reaches a file whatever case it has on disk. There are no wildcards.
//
// Only regular files are files here: a directory, device, FIFO or socket is never found, opened
// or written, so nothing can make the program block or touch a device. A file without any write
// permission bit is read-only, as a file with the DOS read-only attribute, and a folder without
// any write bit takes no new names and loses none; the host's rules for its user come on top.
//
// A failing service returns -1 and sets error_number to the error number of the DOS code it
// failed with; the directory search instead returns its DOS code and sets nothing.
#pragma once

#include <cstdint>

// Attribute bits of a directory entry.
constexpr uint8_t DOS_READ_ONLY = 0x01;
constexpr uint8_t DOS_HIDDEN = 0x02;
constexpr uint8_t DOS_SYSTEM = 0x04;
constexpr uint8_t DOS_VOLUME_LABEL = 0x08;
constexpr uint8_t DOS_DIRECTORY = 0x10;
constexpr uint8_t DOS_ARCHIVE = 0x20;

// The search that finds a file for the program: ordinary, read-only and hidden files match;
// folders, system files and volume labels do not.
constexpr uint8_t FIND_ATTRIBUTES = DOS_READ_ONLY | DOS_HIDDEN | DOS_ARCHIVE;
static_assert(FIND_ATTRIBUTES == 0x23);

// DOS error codes the services fail with.
constexpr int16_t DOS_FILE_NOT_FOUND = 2;
constexpr int16_t DOS_PATH_NOT_FOUND = 3;
constexpr int16_t DOS_TOO_MANY_OPEN_FILES = 4;
constexpr int16_t DOS_ACCESS_DENIED = 5;
constexpr int16_t DOS_INVALID_HANDLE = 6;
constexpr int16_t DOS_NO_MORE_FILES = 18;
constexpr int16_t DOS_CRITICAL_ERROR = 83; // the device failed: write fault, read fault, not ready

// What the directory search tells of the entry it found.
struct DosFindBlock {
    uint8_t attribute;
    uint32_t size; // bytes; a larger file reads as 0xFFFFFFFF
};

// Find first (4Eh): the file that path names, if its attributes are all within the mask
// (read-only, hidden and archive always pass). Returns 0 or the DOS code 2, 3 or 18.
int16_t dos_find_first(const char* path, uint8_t attributes, DosFindBlock* found);
// Open for reading (3Dh, access mode 0): a handle, or -1.
int16_t dos_open(const char* path);
// Create or truncate (3Ch) an ordinary file: a handle open for writing, or -1. A read-only file
// is refused and left as it is.
int16_t dos_create(const char* path);
// Read (3Fh) and write (40h): the count moved, or -1. A read stops early only at the end of the
// file. A write stops early, reporting no failure, when the disk is full.
int16_t dos_read(int16_t handle, void* buffer, uint16_t count);
int16_t dos_write(int16_t handle, const void* buffer, uint16_t count);
// Close (3Eh) and delete (41h): 0, or -1.
int16_t dos_close(int16_t handle);
int16_t dos_delete(const char* path);

// Replacing a file: a fresh file under a unique name beside the file that path names (beside
// the file a symbolic link points to), with that file's permission bits and owner, or those of a
// new file when there is none. The old file stays as it is until dos_replace. Refused with
// access denied where dos_create would refuse the old file or the folder takes no new name.
// Returns a handle open for writing, or -1.
int16_t dos_create_replacement(const char* path);
// Commit (68h): the file's data reaches the disk before the service returns.
int16_t dos_commit(int16_t handle);
// Closes a replacement's handle and renames the fresh file over the old one in one step. On
// failure the fresh file is removed and the old one is untouched.
int16_t dos_replace(int16_t handle);
// Closes a replacement's handle and removes the fresh file; the old one is untouched.
int16_t dos_discard(int16_t handle);

// Every service counts its calls, so that block transfers can be checked.
enum class DosService : uint8_t {
    find_first,
    open,
    create,
    read,
    write,
    close,
    delete_file,
    create_replacement,
    commit,
    replace,
    discard,
};
constexpr int DOS_SERVICE_COUNT = 11;

int dos_calls(DosService service);
void dos_reset_calls();

// Faults that cannot be made on demand. The call-th call of the service from now fails as if the
// host had reported host_error (the service's own clean-up still happens), or, with host_error
// 0, a read or write moves only `transfer` bytes and reports no failure.
struct DosFault {
    DosService service;
    int call;
    int host_error;
    uint16_t transfer;
};
void dos_inject_fault(DosFault fault);
void dos_clear_faults();
