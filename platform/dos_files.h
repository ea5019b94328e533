// The DOS file services on a POSIX host: find first, open, read, close, and the few services
// that write a file only by replacing it, so that it is never lost. There is no plain create or
// delete: nothing here truncates a file, writes through a name looked up again, or removes one.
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
// failed with; the directory search instead returns its DOS code and sets no error number.
#pragma once

#include <cstdint>
#include <string>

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

// Which file an entry is, on the host: the same file unchanged has the same identity.
struct DosFileIdentity {
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modified_seconds;
    int64_t modified_nanoseconds;
    bool operator==(const DosFileIdentity&) const = default;
};

// What the directory search tells of the entry it found.
struct DosFindBlock {
    uint8_t attribute;
    uint32_t size; // bytes; a larger file reads as 0xFFFFFFFF
    DosFileIdentity identity;
};

// Find first (4Eh): the file that path names, if its attributes are all within the mask
// (read-only, hidden and archive always pass). Returns 0 or the DOS code 2, 3 or 18; for 2 and
// 3 the host's reason is kept as dos_last_host_error gives it.
int16_t dos_find_first(const char* path, uint8_t attributes, DosFindBlock* found);
// Open for reading (3Dh, access mode 0): a handle, or -1. Given the entry that a search just
// found for path, the file is not looked up again, as long as it is still that very file.
int16_t dos_open(const char* path, const DosFindBlock* found = nullptr);
// Read (3Fh) and write (40h): the count moved, or -1. A read stops early only at the end of the
// file. Only a replacement's handle takes writes (a file opened for reading refuses them with
// access denied), and it takes every byte: a full disk shows at the commit.
int16_t dos_read(int16_t handle, void* buffer, uint16_t count);
int16_t dos_write(int16_t handle, const void* buffer, uint16_t count);
// Close (3Eh) a file opened for reading: 0, or -1.
int16_t dos_close(int16_t handle);

// Replacing a file so that it is never lost, whatever fails and whenever the program is killed:
// the new image goes to a fresh file that takes the old one's place in one rename, keeping its
// owner, mode and extended attributes, or, where that could not keep them (hard links, a file
// mounted on its own, a folder that takes no new file), the old file is rewritten in place with
// its old bytes put back on any failure. A symbolic link stays and what it points to gets the new
// contents. In a shared sticky folder a link or file that another user made there, or a file with
// several hard links, is refused. Refused with access denied for a read-only old file (no write
// bit), for anything but a regular file, and for a new file in a folder that takes no new name.
// Returns a handle that takes writes, or -1. Its writes reach the disk only at dos_commit.
// Given the entry that a search found for path, the file opened there must still be that very
// file unchanged: where it is not (changed, replaced, gone), nothing is begun and the service
// fails with the host reason ESTALE, so that the caller may search again.
int16_t dos_create_replacement(const char* path, const DosFindBlock* found = nullptr);
// Before the replacement: the old file's bytes kept beside it under the same name with BAK for
// its extension, in that name's place (a link there is replaced, never followed; an older backup
// is replaced, never written into). Nothing when there is no old file, and nothing where the
// name may not be replaced (read-only, another user's, not a file or link): the backup stops a
// save only where it is required, and then fails with the host's reason for the name. 0, or -1
// where the host failed it (a full disk, a failing device). Given kept, it tells whether the old
// bytes now stand under the backup name.
int16_t dos_keep_backup(int16_t handle, bool* kept = nullptr, bool required = false);
// Which file a handle is on the host: for a file opened for reading that file, for a
// replacement the old file it replaces, as it was checked. False where there is none.
bool dos_handle_identity(int16_t handle, DosFileIdentity* identity);
// Commit (68h): the file's data reaches the disk before the service returns. For a replacement:
// the new image whole on disk beside the old file; terminating signals wait from here until the
// replacement ends. On failure nothing of it is left.
int16_t dos_commit(int16_t handle);
// Ends a replacement: the new image takes the old one's place (committing first if need be). On
// failure the old file is as it was and nothing is left beside it; only a folder that fails to
// sync the new name fails the replacement with the new image already in place.
int16_t dos_replace(int16_t handle);
// Ends a replacement without it; the old file is untouched.
int16_t dos_discard(int16_t handle);

// The host's errno behind the last failing service (or short write on a full disk); 0 before
// any, and after a service that refused on its own finding (a read-only file, a folder). The DOS
// error number alone loses it (a full disk and an I/O error have no text).
int dos_last_host_error();
// Forgets it, so that a later failure without a host reason reads 0, not an older reason.
void dos_clear_host_error();

// From now on (true) every path is a host path, used exactly as given: no drive letter, no
// backslash mapping, no case-blind matching. False goes back to DOS paths.
void dos_use_host_names(bool on);
// The host path that the services use for path.
std::string dos_host_path(const char* path);

// Every service counts its calls, so that block transfers can be checked.
enum class DosService : uint8_t {
    find_first,
    open,
    read,
    write,
    close,
    create_replacement,
    commit,
    replace,
    discard,
    keep_backup,
};
constexpr int DOS_SERVICE_COUNT = 10;

int dos_calls(DosService service);
void dos_reset_calls();
// Case-blind scans of a folder so far: a folder unchanged since its last scan is not scanned again.
int dos_folder_scans();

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
