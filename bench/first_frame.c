/* The floor for start-up: a static C program that does what kobcfg does up to its first frame,
 * and no more. Raw mode, the bytes kobcfg writes before the terminal answers its query (argv[1]),
 * then, when argv[2] is not empty, the answer read and argv[2] written. Then it waits for input
 * until it is ended, as kobcfg does.
 *
 * With a third argument, a file name, it also looks for that name as kobcfg does before the
 * answer is read: in the current folder, then along PATH, each folder asked for the exact
 * spelling first and searched case-blind only without it (every spelling asked of a folder of
 * many names, else the folder read), a folder met again under another name not searched again.
 * That is the floor of a start that must do the search. */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static void put(const char* bytes) {
    size_t count = strlen(bytes);
    while (count > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n <= 0)
            _exit(1);
        bytes += n;
        count -= (size_t)n;
    }
}

enum { MAX_FOLDERS = 64, MAX_LETTERS = 8 };

static struct stat searched[MAX_FOLDERS];
static int searched_count;

static int probed(const char* folder, const char* name) {
    int dir = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    char spelling[256];
    size_t at[MAX_LETTERS];
    size_t letters = 0;
    strncpy(spelling, name, sizeof spelling - 1);
    spelling[sizeof spelling - 1] = '\0';
    for (size_t i = 0; spelling[i] != '\0'; ++i)
        if (isalpha((unsigned char)spelling[i]) && letters < MAX_LETTERS)
            at[letters++] = i;
    int found = 0;
    for (unsigned mask = 0; mask < (1u << letters) && !found; ++mask) {
        for (size_t k = 0; k < letters; ++k)
            spelling[at[k]] =
                (char)((mask >> k & 1) ? toupper(spelling[at[k]]) : tolower(spelling[at[k]]));
        struct stat st;
        found = fstatat(dir, spelling, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    close(dir);
    return found;
}

static int read_blind(const char* folder, const char* name) {
    DIR* dir = opendir(folder);
    if (dir == NULL)
        return 0;
    int found = 0;
    for (struct dirent* entry; !found && (entry = readdir(dir)) != NULL;)
        found = strcasecmp(entry->d_name, name) == 0;
    closedir(dir);
    return found;
}

/* Whether folder holds name in any case. */
static int look_in(const char* folder, size_t length, const char* name) {
    char path[4096];
    if (length + strlen(name) + 2 > sizeof path)
        return 0;
    memcpy(path, folder, length);
    path[length] = '\0';
    char exact[4096];
    strcpy(exact, path);
    strcat(exact, "/");
    strcat(exact, name);
    struct stat st;
    if (stat(exact, &st) == 0)
        return 1;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    for (int i = 0; i < searched_count; ++i)
        if (searched[i].st_dev == st.st_dev && searched[i].st_ino == st.st_ino)
            return 0;
    if (searched_count < MAX_FOLDERS)
        searched[searched_count++] = st;
    int letters = 0;
    for (const char* c = name; *c != '\0'; ++c)
        letters += isalpha((unsigned char)*c) != 0;
    return letters <= MAX_LETTERS && st.st_size > 4096 && (off_t)(2 << letters) < st.st_size / 16
               ? probed(path, name)
               : read_blind(path, name);
}

static void search(const char* name) {
    if (look_in(".", 1, name))
        return;
    const char* path = getenv("PATH");
    for (const char* item = path; item != NULL && *item != '\0';) {
        size_t length = strcspn(item, ":");
        if (length > 0 && look_in(item, length, name))
            return;
        item += length + (item[length] == ':');
    }
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4)
        return 2;
    struct termios saved, raw;
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
        raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    put(argv[1]);
    if (argc == 4)
        search(argv[3]);
    char byte = 0;
    if (argv[2][0] != '\0') {
        while (read(STDIN_FILENO, &byte, 1) == 1 && byte != 'c') {
        }
        put(argv[2]);
    }
    while (read(STDIN_FILENO, &byte, 1) == 1) {
    }
    return 0;
}
