/* A preloaded library that kills its process at one step of its work on
 * files: the Nth rename, link, unlink or sync of a file whose path holds a
 * given text. The kill test of cfswrite runs a writer under it once for
 * each N, so that every such step of a write is cut short once.
 *
 *   TOLVEXAN_KILL_MATCH  the text (the test's folder); other files are not counted
 *   TOLVEXAN_KILL_AT     N, from 1; 0 or unset: count only
 *   TOLVEXAN_KILL_LOG    a file to which each step counted is appended
 *                        ("<n> <operation> <path>"), before it is done
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long steps;

static void step(const char *op, const char *path) {
    const char *match = getenv("TOLVEXAN_KILL_MATCH");
    if (match == NULL || path == NULL || strstr(path, match) == NULL) {
        return;
    }
    ++steps;
    const char *log = getenv("TOLVEXAN_KILL_LOG");
    if (log != NULL) {
        FILE *f = fopen(log, "a");
        if (f != NULL) {
            fprintf(f, "%ld %s %s\n", steps, op, path);
            fclose(f);
        }
    }
    const char *at = getenv("TOLVEXAN_KILL_AT");
    if (at != NULL && atol(at) == steps) {
        kill(getpid(), SIGKILL);
    }
}

static void fdStep(const char *op, int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        step(op, path);
    }
}

typedef int (*PathPath)(const char *, const char *);
typedef int (*AtPathAtPath)(int, const char *, int, const char *);
typedef int (*Path)(const char *);
typedef int (*AtPathFlags)(int, const char *, int);
typedef int (*Fd)(int);

/* The next definition of name, the C library's. */
#define REAL(name, type)     \
    static type real = NULL; \
    if (real == NULL) real = (type)dlsym(RTLD_NEXT, name)

int rename(const char *from, const char *to) {
    REAL("rename", PathPath);
    step("rename", from);
    return real(from, to);
}

int renameat(int a, const char *from, int b, const char *to) {
    REAL("renameat", AtPathAtPath);
    step("renameat", from);
    return real(a, from, b, to);
}

int link(const char *from, const char *to) {
    REAL("link", PathPath);
    step("link", to);
    return real(from, to);
}

int unlink(const char *path) {
    REAL("unlink", Path);
    step("unlink", path);
    return real(path);
}

int unlinkat(int dir, const char *path, int flags) {
    REAL("unlinkat", AtPathFlags);
    step("unlinkat", path);
    return real(dir, path, flags);
}

int fsync(int fd) {
    REAL("fsync", Fd);
    fdStep("fsync", fd);
    return real(fd);
}

int fdatasync(int fd) {
    REAL("fdatasync", Fd);
    fdStep("fdatasync", fd);
    return real(fd);
}
