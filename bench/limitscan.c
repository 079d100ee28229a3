// SPDX-License-Identifier: MIT
// Lower bound for one-thread empty-folder scanning: DFS with an explicit stack,
// one open directory stream per level (openat + fdopendir), d_type only, one
// statx(btime) per folder. Counts folders that are empty in the recursive sense
// (no files, no dot-entries, only empty sub-folders). Prints count of empty folders.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
typedef struct { DIR *d; long count; } Rec;
int main(int argc, char **argv) {
    if (argc != 2) { fprintf(stderr, "usage: limitscan FOLDER\n"); return 2; }
    Rec st[4096]; int top = 0; long empty = 0, dirs = 0;
    int fd = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (fd < 0) { perror(argv[1]); return 2; }
    st[0].d = fdopendir(fd); st[0].count = 0;
    struct statx sx;
    while (top >= 0) {
        Rec *r = &st[top];
        struct dirent *e = r->d ? readdir(r->d) : NULL;
        if (!e) {
            long c = r->count; if (r->d) closedir(r->d); dirs++;
            if (c == 0) empty++;
            top--; if (top >= 0) st[top].count += c;
            continue;
        }
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (n[0] == '.') { r->count++; continue; }
        if (e->d_type == DT_DIR) {
            statx(dirfd(r->d), n, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx);
            int cfd = openat(dirfd(r->d), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            top++; st[top].d = cfd >= 0 ? fdopendir(cfd) : NULL; st[top].count = 0;
        } else r->count++;
    }
    printf("%ld dirs, %ld empty\n", dirs, empty);
    return 0;
}
