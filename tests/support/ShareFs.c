// SPDX-License-Identifier: MIT
// A FUSE file system of folders alone, for tests and benchmarks of a scan over a share:
//   ShareFs MOUNTPOINT [--fanout F --depth L] [--empties N] [--stuck] [--eio] [--delay-us D]
//           [FUSE options]
// The root holds N empty folders "a00"..., then "stuck" (whose listing never answers: it
// prints "entered" on standard output and waits forever), then F folders "d0"... each holding F
// more down to L levels. With --eio the root also holds "eio", whose own lookup fails with an I/O
// error while the folder above lists it. Every getattr (lookup), opendir and readdir first waits D microseconds,
// as a share over a network does.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int GFanout = 0;
static int GDepth = 0;
static int GEmpties = 0;
static int GStuck = 0;
static int GEio = 0;
static long GDelayUs = 0;

enum { KNone, KFolder, KEmpty, KStuck, KEio };

// What `path` is, and how deep when it is one of the "d" folders.
static int KindOf(const char* path, int* level)
{
    *level = 0;
    if (strcmp(path, "/") == 0)
        return KFolder;
    const char* at = path;
    while (*at == '/') {
        ++at;
        const char* end = strchr(at, '/');
        const size_t length = end ? (size_t)(end - at) : strlen(at);
        if (*level == 0 && !end) {
            int i;
            char tail;
            if (GStuck && length == 5 && strncmp(at, "stuck", 5) == 0)
                return KStuck;
            if (GEio && length == 3 && strncmp(at, "eio", 3) == 0)
                return KEio;
            if (sscanf(at, "a%d%c", &i, &tail) == 1 && i >= 0 && i < GEmpties)
                return KEmpty;
        }
        int i;
        if (at[0] != 'd' || length < 2 || sscanf(at + 1, "%d", &i) != 1 || i < 0 || i >= GFanout)
            return KNone;
        if (++*level > GDepth)
            return KNone;
        if (!end)
            break;
        at = end;
    }
    return KFolder;
}

static void Delay(void)
{
    if (GDelayUs > 0)
        usleep((useconds_t)GDelayUs);
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    Delay();
    int level;
    const int kind = KindOf(path, &level);
    if (kind == KNone)
        return -ENOENT;
    if (kind == KEio)
        return -EIO;
    memset(st, 0, sizeof(*st));
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    st->st_mtime = 1000000000;
    return 0;
}

static int OpenDir(const char* path, struct fuse_file_info* fi)
{
    (void)fi;
    Delay();
    int level;
    return KindOf(path, &level) == KNone ? -ENOENT : 0;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                   struct fuse_file_info* fi, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    Delay();
    int level;
    const int kind = KindOf(path, &level);
    if (kind == KStuck) {
        printf("entered\n");
        fflush(stdout);
        for (;;)
            pause();
    }
    if (kind == KNone)
        return -ENOENT;
    struct stat st;
    memset(&st, 0, sizeof(st));
    st.st_mode = S_IFDIR | 0755;
    fill(buffer, ".", &st, 0, 0);
    fill(buffer, "..", &st, 0, 0);
    if (kind != KFolder)
        return 0;
    char name[32];
    if (level == 0) {
        for (int i = 0; i < GEmpties; ++i) {
            snprintf(name, sizeof(name), "a%02d", i);
            fill(buffer, name, &st, 0, 0);
        }
        if (GStuck)
            fill(buffer, "stuck", &st, 0, 0);
        if (GEio)
            fill(buffer, "eio", &st, 0, 0);
    }
    if (level < GDepth)
        for (int i = 0; i < GFanout; ++i) {
            snprintf(name, sizeof(name), "d%d", i);
            fill(buffer, name, &st, 0, 0);
        }
    return 0;
}

static const struct fuse_operations KOperations = {
    .getattr = GetAttr,
    .opendir = OpenDir,
    .readdir = ReadDir,
};

int main(int argc, char* argv[])
{
    // Our own options go; the rest is FUSE's.
    char** rest = calloc((size_t)argc + 2, sizeof(char*));
    if (!rest)
        return 1;
    int n = 0;
    rest[n++] = argv[0];
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--fanout") == 0 && i + 1 < argc)
            GFanout = atoi(argv[++i]);
        else if (strcmp(argv[i], "--depth") == 0 && i + 1 < argc)
            GDepth = atoi(argv[++i]);
        else if (strcmp(argv[i], "--empties") == 0 && i + 1 < argc)
            GEmpties = atoi(argv[++i]);
        else if (strcmp(argv[i], "--delay-us") == 0 && i + 1 < argc)
            GDelayUs = atol(argv[++i]);
        else if (strcmp(argv[i], "--stuck") == 0)
            GStuck = 1;
        else if (strcmp(argv[i], "--eio") == 0)
            GEio = 1;
        else
            rest[n++] = argv[i];
    }
    rest[n++] = (char*)"-f"; // in the foreground: its owner ends it
    setvbuf(stdout, NULL, _IOLBF, 0);
    const int status = fuse_main(n, rest, &KOperations, NULL);
    free(rest);
    return status;
}
