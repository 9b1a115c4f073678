/*
 * Failures that are not crashes: a full disk, an I/O error, a failed sync
 * (a failing SQLite file layer under the library), and another process
 * holding the file. Work the library accepted is either committed or
 * reported lost; a handle that lost work answers -4 until it is closed, and
 * the file keeps its last committed state.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "cfs_test_support.h"
#include "tests/fuzz/fault_vfs.h"

using namespace cfstest;
namespace faults = cfsfuzz::faults;

/* What rename(2) does for the library while a test says so: 0 renames, 1
 * fails, 2 kills the process at that moment, 3 renames and then makes
 * every later operation of SQLite's file layer fail (fault_vfs.h), after
 * which renames go on as usual. The
 * test program exports its rename, which the dynamic linker then binds in
 * the library. */
namespace {
int renameAction = 0;
}
extern "C" int rename(const char *from, const char *to) {
    if (renameAction == 1) {
        errno = EIO;
        return -1;
    }
    if (renameAction == 2) {
        raise(SIGKILL);
    }
    const int r = renameat(AT_FDCWD, from, AT_FDCWD, to);
    if (renameAction == 3) {
        faults::arm(1, faults::Kind::kIoError, true, 0);
        renameAction = 0;
    }
    return r;
}

namespace {

/* The failing file layer becomes the default once; disarmed it passes
 * everything through. */
void useFaults() {
    static const bool installed = [] {
        faults::install();
        return true;
    }();
    (void)installed;
}

std::string commentOf(int16_t h) {
    char time[10], date[10], comment[74];
    return cfs().genInfo(h, time, date, comment) == 0 ? std::string(comment) : "?";
}

/* A file committed with one section of `bytes` bytes and the comment
 * "committed". */
int16_t committedFile(const std::string &path, size_t bytes = 3000) {
    int16_t h = createBasic(path);
    if (h < 0 || writeAll(h, 0, 0, pattern(bytes, 1)) != 0 || cfs().insertDS(h, 0, 0) != 0 ||
        cfs().setComment(h, "committed") != 0 || cfs().commit(h) != 0) {
        return -1;
    }
    return h;
}

/* What a reader finds: the comment and the number of sections. */
struct Seen {
    std::string comment;
    int sections;
    bool operator==(const Seen &o) const { return comment == o.comment && sections == o.sections; }
};
std::ostream &operator<<(std::ostream &os, const Seen &s) {
    return os << "{\"" << s.comment << "\", " << s.sections << " sections}";
}
Seen seen(const std::string &path) {
    int16_t h = cfs().open(path.c_str(), 0, 0);
    if (h < 0) {
        return {"open gave " + std::to_string(h), -1};
    }
    int16_t channels, nf, nd, sections;
    Seen s{commentOf(h), cfs().fileInfo(h, &channels, &nf, &nd, &sections) == 0 ? sections : -1};
    cfs().close(h);
    return s;
}

/* A handle that lost work refuses every change, commit and close. */
void expectFailedHandle(int16_t h) {
    const std::vector<unsigned char> bytes = pattern(100, 5);
    EXPECT_EQ(cfs().writeData(h, 0, 0, 100, bytes.data()), -4);
    EXPECT_EQ(cfs().setComment(h, "later"), -4);
    EXPECT_EQ(cfs().insertDS(h, 0, 0), -4);
    EXPECT_EQ(cfs().commit(h), -4);
    EXPECT_EQ(cfs().commit(h), -4);
    EXPECT_EQ(cfs().close(h), -4);
}

/* A disk that fills, or fails once, while a large section is written in
 * pieces, as the module writes it: the piece that fails and every later one
 * answer -4, so the last piece's result is not 0; insert, commit and close
 * answer -4; the file keeps the commit before, and the change accepted
 * since then (a comment) is reported lost, never committed. */
TEST(StorageFailure, WhileWritingFailsTheHandleUntilClose) {
    useFaults();
    struct Case {
        faults::Kind kind;
        bool sticky;
        int nth;
    };
    const Case cases[] = {
        {faults::Kind::kDiskFull, true, 1},  {faults::Kind::kDiskFull, true, 12},
        {faults::Kind::kDiskFull, true, 40}, {faults::Kind::kIoError, false, 3},
        {faults::Kind::kIoError, false, 25},
    };
    const std::vector<unsigned char> big = pattern(12 << 20, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE("nth " + std::to_string(c.nth) + (c.sticky ? " sticky" : " once"));
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        int16_t h = committedFile(path);
        ASSERT_GE(h, 0);
        ASSERT_EQ(cfs().setComment(h, "accepted"), 0);
        clearError();
        faults::arm(c.nth, c.kind, c.sticky, 0);
        int16_t last = 0;
        int failedAt = -1;
        for (size_t done = 0, piece = 0; done < big.size(); done += 65528, ++piece) {
            const size_t n = std::min<size_t>(65528, big.size() - done);
            last = cfs().writeData(h, 0, static_cast<int32_t>(done), static_cast<int32_t>(n),
                                   big.data() + done);
            if (last != 0 && failedAt < 0) {
                failedAt = static_cast<int>(piece);
            }
            if (failedAt >= 0) {
                EXPECT_EQ(last, -4) << "piece " << piece;
            }
        }
        ASSERT_TRUE(faults::disarm()) << "no failure was injected";
        EXPECT_GE(failedAt, 0);
        EXPECT_EQ(last, -4);
        EXPECT_RECORDED(h, CFS_ORD_WRITE_DATA, -4);
        expectFailedHandle(h);
        EXPECT_EQ(seen(path), (Seen{"committed", 1}));
    }
}

/* A failure before anything was accepted since the last commit loses
 * nothing: the change that failed answers -4, and the handle goes on.
 * The section being assembled keeps its last MiB in memory, so the write
 * that fails is one that stores bytes at once: one 12 MiB into the
 * section, which stores the 12 MiB before it. */
TEST(StorageFailure, WithNothingAcceptedKeepsTheHandle) {
    useFaults();
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    int16_t h = committedFile(path);
    ASSERT_GE(h, 0);
    const std::vector<unsigned char> big = pattern(65528, 3);
    faults::arm(1, faults::Kind::kDiskFull, true, 0);
    int16_t r = writeAll(h, 0, 12 << 20, big);
    ASSERT_TRUE(faults::disarm());
    ASSERT_EQ(r, -4);
    clearError();
    EXPECT_EQ(cfs().setComment(h, "after"), 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_EQ(seen(path), (Seen{"after", 1}));
}

/* Short sections placed at the end are written to the database a few at
 * a time, by a later operation (here the commit): a failure to write them
 * fails the handle, and the file keeps its last commit. Without a failure,
 * every operation after them finds them as placed, an edit of the last
 * one included. */
TEST(StorageFailure, SectionsPlacedAndNotYetWrittenAreAcceptedWork) {
    useFaults();
    {
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        int16_t h = committedFile(path);
        ASSERT_GE(h, 0);
        for (int s = 0; s < 5; ++s) {
            ASSERT_EQ(writeAll(h, 0, 0, pattern(200, s)), 0);
            ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
        }
        int16_t channels, nf, nd, sections;
        ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
        EXPECT_EQ(sections, 6);
        clearError();
        faults::arm(1, faults::Kind::kDiskFull, true, 0);
        const int16_t r = cfs().commit(h);
        ASSERT_TRUE(faults::disarm()) << "no failure was injected";
        EXPECT_EQ(r, -4);
        EXPECT_RECORDED(h, CFS_ORD_COMMIT_FILE, -4);
        expectFailedHandle(h);
        EXPECT_EQ(seen(path), (Seen{"committed", 1}));
    }
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    int16_t h = committedFile(path, 300);
    ASSERT_GE(h, 0);
    for (int s = 0; s < 40; ++s) {
        ASSERT_EQ(writeAll(h, 0, 0, pattern(200, s)), 0);
        ASSERT_EQ(cfs().setDSChan(h, 0, 0, 0, 100, 1, 0, 1, 0), 0);
        ASSERT_EQ(cfs().insertDS(h, 0, static_cast<uint16_t>(s)), 0);
        if (s == 3) {
            /* The section just placed, described again and read. */
            ASSERT_EQ(cfs().setDSChan(h, 0, 5, 2, 99, 2, 0, 1, 0), 0);
            int32_t start, points;
            float sc[4];
            ASSERT_EQ(cfs().getDSChan(h, 0, 5, &start, &points, &sc[0], &sc[1], &sc[2], &sc[3]), 0);
            EXPECT_EQ(start, 2);
            EXPECT_EQ(points, 99);
        }
    }
    ASSERT_EQ(cfs().close(h), 0);
    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    for (int s = 0; s < 40; ++s) {
        SCOPED_TRACE("section " + std::to_string(s + 2));
        std::vector<unsigned char> back(200);
        ASSERT_EQ(cfs().readData(h, s + 2, 0, 200, back.data()), 0);
        EXPECT_EQ(back, pattern(200, s));
        uint16_t flags = 0;
        ASSERT_EQ(cfs().dsFlags(h, s + 2, 0, &flags), 0);
        EXPECT_EQ(flags, s);
        int32_t start, points;
        float sc[4];
        ASSERT_EQ(cfs().getDSChan(h, 0, s + 2, &start, &points, &sc[0], &sc[1], &sc[2], &sc[3]), 0);
        EXPECT_EQ(points, s == 3 ? 99 : 100);
    }
    EXPECT_EQ(cfs().close(h), 0);
}

/* A commit that fails at any one of its file operations (a write, a sync
 * of the journal or of the file, the journal's deletion) either commits,
 * or answers -4 and leaves a failed handle and the file as committed
 * before. The sweep goes on until a commit meets no failure. */
TEST(StorageFailure, FailedCommitIsNeverFollowedBySuccess) {
    useFaults();
    for (faults::Kind kind : {faults::Kind::kIoError, faults::Kind::kDiskFull}) {
        bool fired = true;
        for (int nth = 1; fired && nth < 1000; ++nth) {
            SCOPED_TRACE("operation " + std::to_string(nth) +
                         (kind == faults::Kind::kDiskFull ? " disk full" : " I/O error"));
            TempDir dir;
            const std::string path = dir.file("f.cfs");
            int16_t h = committedFile(path);
            ASSERT_GE(h, 0);
            ASSERT_EQ(writeAll(h, 0, 0, pattern((1 << 20) + 5000, 4)), 0);
            ASSERT_EQ(cfs().appendDS(h, 0, 0), 0);
            ASSERT_EQ(cfs().setComment(h, "new"), 0);
            clearError();
            faults::arm(nth, kind, false, 0);
            const int16_t r = cfs().commit(h);
            fired = faults::disarm();
            if (r == 0) {
                EXPECT_EQ(takeError().result, 0);
                EXPECT_EQ(cfs().close(h), 0);
                EXPECT_EQ(seen(path), (Seen{"new", 2}));
                continue;
            }
            EXPECT_TRUE(fired);
            ASSERT_EQ(r, -4);
            EXPECT_RECORDED(h, CFS_ORD_COMMIT_FILE, -4);
            expectFailedHandle(h);
            EXPECT_EQ(seen(path), (Seen{"committed", 1}));
        }
        EXPECT_FALSE(fired) << "every commit met a failure";
    }
}

}  // namespace

/* Another process, for the tests that need one: this test program run
 * again with CFSTEST_HOLD=<action> <path> <report fd> <release fd>. It does
 * the action through the library (open to read or edit, open to edit and
 * set the comment "retitled", or create), writes
 * the result as one line to the report pipe, waits until the release pipe
 * gives a byte or closes, then closes the file and ends. A fork alone would
 * not do: the child would share SQLite's record of its parent's locks. */
namespace {
const bool kHolderRan = [] {
    const char *order = std::getenv("CFSTEST_HOLD");
    if (order == nullptr) {
        return false;
    }
    char action[16], path[4096];
    int report, release;
    if (std::sscanf(order, "%15s %4095s %d %d", action, path, &report, &release) != 4) {
        _exit(2);
    }
    const std::string a = action;
    int16_t h = a == "read"                     ? cfs().open(path, 0, 0)
                : a == "edit" || a == "retitle" ? cfs().open(path, 1, 0)
                                                : createBasic(path);
    if (a == "retitle" && h >= 0 && cfs().setComment(h, "retitled") != 0) {
        h = -99;
    }
    const std::string line = std::to_string(h) + "\n";
    (void)!write(report, line.data(), line.size());
    char c;
    (void)!read(release, &c, 1);
    const std::string closed = std::to_string(h >= 0 ? cfs().close(h) : 0) + "\n";
    (void)!write(report, closed.data(), closed.size());
    _exit(0);
}();

/* Runs the holder in another process; its result is in `result`. */
class Holder {
public:
    Holder(const std::string &action, const std::string &path) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) {
            return;
        }
        const std::string order = action + " " + path + " " + std::to_string(up[1]) + " " +
                                  std::to_string(down[0]);
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            setenv("CFSTEST_HOLD", order.c_str(), 1);
            execl("/proc/self/exe", "holder", static_cast<char *>(nullptr));
            _exit(3);
        }
        close(up[1]);
        close(down[0]);
        release_ = down[1];
        in_ = fdopen(up[0], "r");
        if (in_ == nullptr || std::fscanf(in_, "%d", &result) != 1) {
            result = -100;
        }
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() { letGo(); }
    /* Lets the holder close its file, waits until it has ended, and gives
     * the result of its close. */
    int letGo() {
        int closed = -100;
        if (pid_ > 0) {
            close(release_);
            if (in_ == nullptr || std::fscanf(in_, "%d", &closed) != 1) {
                closed = -100;
            }
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (in_ != nullptr) {
            std::fclose(in_);
            in_ = nullptr;
        }
        return closed;
    }
    int result = -100;

private:
    pid_t pid_ = -1;
    int release_ = -1;
    FILE *in_ = nullptr;
};

/* A reader in another process holds the commit off past the wait: the
 * commit answers -2, nothing is lost, and once the reader is gone the next
 * commit makes the work durable. */
TEST(Busy, CommitHeldOffByAnotherProcessKeepsTheWork) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    int16_t h = committedFile(path);
    ASSERT_GE(h, 0);
    ASSERT_EQ(writeAll(h, 0, 0, pattern(300000, 4)), 0);
    ASSERT_EQ(cfs().appendDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().setComment(h, "new"), 0);
    Holder reader("read", path);
    ASSERT_GE(reader.result, 0);
    clearError();
    EXPECT_EQ(cfs().commit(h), -2);
    EXPECT_RECORDED(h, CFS_ORD_COMMIT_FILE, -2);
    EXPECT_EQ(cfs().setVarVal(h, 0, 1, 0, "\x07\x00"), 0);
    EXPECT_EQ(reader.letGo(), 0);
    EXPECT_EQ(cfs().commit(h), 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_EQ(seen(path), (Seen{"new", 2}));
}

/* Runs body in a forked child that ends with SIGKILL; true when it did.
 * The parent must have no handle open on the files the child uses. */
bool killedChild(const std::function<bool()> &body) {
    pid_t child = fork();
    if (child == 0) {
        if (body()) {
            raise(SIGKILL);
        }
        _exit(3);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

/* A writer killed with changes on disk that it never committed: the file
 * has a hot journal. */
bool leaveHotJournal(const std::string &path) {
    return killedChild([&] {
               int16_t h = committedFile(path);
               const std::vector<unsigned char> other = pattern(3000, 9);
               return h >= 0 && cfs().writeData(h, 1, 0, 3000, other.data()) == 0 &&
                      cfs().setComment(h, "uncommitted") == 0 &&
                      writeAll(h, 0, 0, pattern(12 << 20, 8)) == 0 && cfs().insertDS(h, 0, 0) == 0;
           }) &&
           exists(path + "-journal");
}

void expectLastCommitted(const std::string &path) {
    EXPECT_EQ(seen(path), (Seen{"committed", 1}));
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(readAll(h, 1), pattern(3000, 1));
    EXPECT_EQ(cfs().close(h), 0);
}

/* A creation over a file with a hot journal, cut short by a failed rename
 * or by a kill at the rename, leaves the old file at its last committed
 * state, never with the pages its killed writer left; the temporaries go,
 * the killed creation's with the next opening. */
TEST(CreateOver, AHotJournalIsRolledBackBeforeAnythingIsReplaced) {
    for (int action : {1, 2}) {
        SCOPED_TRACE(action == 1 ? "rename fails" : "killed at the rename");
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        ASSERT_TRUE(leaveHotJournal(path));
        if (action == 1) {
            renameAction = 1;
            EXPECT_EQ(createBasic(path), -2);
            renameAction = 0;
            EXPECT_RECORDED(-1, CFS_ORD_CREATE_FILE, -2);
        } else {
            ASSERT_TRUE(killedChild([&] {
                renameAction = 2;
                createBasic(path);
                return false;
            }));
        }
        expectLastCommitted(path);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.cfs"});
    }
}

/* A creation that has renamed the new file over the old one and then
 * cannot open it, the storage failing from the rename on, answers -2 and
 * puts the old file back at its last committed state, with nothing left
 * beside it. */
TEST(CreateOver, AFailureAfterTheRenamePutsTheOldFileBack) {
    useFaults();
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    ASSERT_EQ(cfs().close(committedFile(path)), 0);
    clearError();
    renameAction = 3;
    const int16_t h = createBasic(path);
    ASSERT_TRUE(faults::disarm());
    EXPECT_EQ(h, -2);
    EXPECT_RECORDED(-1, CFS_ORD_CREATE_FILE, -2);
    expectLastCommitted(path);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.cfs"});
}

/* Creation is refused with -2 over a file that another process has open
 * for editing or writing, and neither that file nor anything else beside
 * it changes; a file another process only reads is replaced. */
TEST(CreateOver, AFileAnotherProcessHasOpenForChangesIsRefused) {
    struct Case {
        const char *action;
        bool refused;
    };
    for (const Case &c : {Case{"edit", true}, Case{"create", true}, Case{"read", false}}) {
        SCOPED_TRACE(c.action);
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        ASSERT_EQ(cfs().close(committedFile(path)), 0);
        Holder other(c.action, path);
        ASSERT_GE(other.result, 0);
        const std::string before = slurp(path);
        clearError();
        const int16_t h = createBasic(path);
        if (c.refused) {
            EXPECT_EQ(h, -2);
            EXPECT_RECORDED(-1, CFS_ORD_CREATE_FILE, -2);
            EXPECT_TRUE(slurp(path) == before) << "changed";
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.cfs"});
            EXPECT_EQ(other.letGo(), 0);
        } else {
            ASSERT_GE(h, 0);
            EXPECT_EQ(cfs().close(h), 0);
            EXPECT_EQ(other.letGo(), 0);
            EXPECT_EQ(seen(path), (Seen{"basic", 0}));
        }
    }
}

/* A creation that died before its rename can leave a second name of the
 * file it was replacing. Removing it must not drop the read lock that
 * another handle of this process holds on that file: with the lock gone, a
 * writer elsewhere could commit under a reader that is still reading. */
TEST(CreateOver, RemovingASecondNameOfTheFileKeepsTheLocksOfItsReaders) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    ASSERT_EQ(cfs().close(committedFile(path)), 0);
    const int16_t reader = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(link(path.c_str(), dir.file("f.cfs.1-3.tmp").c_str()), 0);
    const int16_t second = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(cfs().close(second), 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.cfs"});
    Holder writer("retitle", path);
    ASSERT_GE(writer.result, 0);
    EXPECT_NE(writer.letGo(), 0) << "the writer committed under a reader";
    EXPECT_EQ(commentOf(reader), "committed");
    EXPECT_EQ(cfs().close(reader), 0);
    EXPECT_EQ(seen(path), (Seen{"committed", 1}));
}

/* Temporaries of creations that died are removed by the next creation or
 * opening of the same name; one whose creator still holds it stays, by its
 * lock and not by its process id: the dead ones here carry the id of a live
 * process, the live one an id no process has. */
TEST(CreateOver, TemporariesOfDeadCreationsGoAndLiveOnesStay) {
    for (bool byCreate : {false, true}) {
        SCOPED_TRACE(byCreate ? "create" : "open");
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        ASSERT_EQ(cfs().close(committedFile(path)), 0);
        const std::string self = std::to_string(getpid());
        for (const std::string &name : std::vector<std::string>{
                 "f.cfs." + self + "-77.tmp", "f.cfs." + self + "-77.tmp-journal", "f.cfs.1-3.tmp",
                 "f.cfs.5-5.tmp-journal", "f.cfs.x-1.tmp", "g.cfs.1-1.tmp"}) {
            spit(dir.file(name), "left");
        }
        const std::string live = dir.file("f.cfs.2147483647-1.tmp");
        spit(live, "live");
        int up[2], down[2];
        ASSERT_EQ(pipe(up), 0);
        ASSERT_EQ(pipe(down), 0);
        pid_t child = fork();
        if (child == 0) {
            close(up[0]);
            close(down[1]);
            int fd = open(live.c_str(), O_RDWR);
            char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(up[1], &c, 1);
            (void)!read(down[0], &c, 1);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        char c = 0;
        ASSERT_EQ(read(up[0], &c, 1), 1);
        ASSERT_EQ(c, 'y');
        const int16_t h = byCreate ? createBasic(path) : cfs().open(path.c_str(), 0, 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(cfs().close(h), 0);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f.cfs", "f.cfs.2147483647-1.tmp",
                                                           "f.cfs.x-1.tmp", "g.cfs.1-1.tmp"}));
        close(down[1]);
        close(up[0]);
        int status;
        waitpid(child, &status, 0);
        EXPECT_EQ(cfs().close(cfs().open(path.c_str(), 0, 0)), 0);
        EXPECT_EQ(dir.entries(),
                  (std::vector<std::string>{"f.cfs", "f.cfs.x-1.tmp", "g.cfs.1-1.tmp"}));
    }
}

}  // namespace

namespace {

/* Opening to edit is refused with -2 when changes could not be made
 * durable: here the directory does not let the process make the journal,
 * though the file itself is writable. Under root, which such a directory
 * does not bind, the opening runs in a child as the user nobody. The file
 * still opens to read, and nothing beside it appears. */
TEST(Open, ToEditInADirectoryClosedToTheProcessIsRefused) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    ASSERT_EQ(cfs().close(committedFile(path)), 0);
    const std::string before = slurp(path);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    /* The result: 1 when it opened to edit; the code of the refusal, made
     * positive, when it was refused and recorded and the file still opens
     * to read; 50 to 52 otherwise; 100 when the user cannot reach the file
     * at all. */
    auto attempt = [&]() -> int {
        if (access(path.c_str(), R_OK | W_OK) != 0) {
            return 100;
        }
        clearError();
        const int16_t h = cfs().open(path.c_str(), 1, 0);
        if (h >= 0) {
            cfs().close(h);
            return 1;
        }
        const Reported rep = takeError();
        if (rep.result != 1 || rep.handle != -1 || rep.operation != CFS_ORD_OPEN_FILE ||
            rep.error != h) {
            return 50;
        }
        const int16_t r = cfs().open(path.c_str(), 0, 0);
        return r < 0 ? 51 : (cfs().close(r) != 0 ? 52 : -h);
    };
    int result;
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        pid_t child = fork();
        if (child == 0) {
            _exit(setgid(65534) == 0 && setuid(65534) == 0 ? attempt() : 101);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    } else {
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
        result = attempt();
        chmod(dir.path().c_str(), 0755);
    }
    if (result == 100 || result == 101) {
        GTEST_SKIP() << "no unprivileged user can reach " << path;
    }
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(slurp(path) == before) << "changed";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.cfs"});
}

}  // namespace

namespace {

/* A writer is killed with a hot journal, and then another file of this
 * library, intact and with its own history, is moved onto the name. The
 * journal is not played into it: opening either way and creating over it
 * are refused with -3, and neither the file nor the journal changes. Once
 * the journal is gone the file opens as it was. */
TEST(StaleJournal, IsNotPlayedIntoAnotherFileMovedOntoItsName) {
    TempDir dir;
    const std::string path = dir.file("f.cfs"), other = dir.file("g.cfs");
    ASSERT_TRUE(leaveHotJournal(path));
    int16_t g = committedFile(other);
    ASSERT_GE(g, 0);
    for (const char *comment : {"g1", "g2", "other file"}) {
        ASSERT_EQ(cfs().setComment(g, comment), 0);
        ASSERT_EQ(cfs().commit(g), 0);
    }
    ASSERT_EQ(cfs().close(g), 0);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    const std::string file = slurp(path), journal = slurp(path + "-journal");
    clearError();
    EXPECT_EQ(cfs().open(path.c_str(), 0, 0), -3);
    EXPECT_RECORDED(-1, CFS_ORD_OPEN_FILE, -3);
    EXPECT_EQ(cfs().open(path.c_str(), 1, 0), -3);
    EXPECT_EQ(createBasic(path), -3);
    EXPECT_TRUE(slurp(path) == file) << "changed";
    EXPECT_TRUE(slurp(path + "-journal") == journal) << "changed";
    ASSERT_EQ(unlink((path + "-journal").c_str()), 0);
    EXPECT_EQ(seen(path), (Seen{"other file", 1}));
}

}  // namespace

namespace {

/* A process that creates, writes and closes the same file over and over is
 * killed at moments spread over its loop. Each time the file opens with a
 * committed state (the first file, a created one, or a closed one), and
 * once it has been opened no temporary is left beside it. */
TEST(Crash, CreationsKilledAtAnyMomentLeaveACommittedFileAndNothingElse) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    ASSERT_EQ(cfs().close(committedFile(path)), 0);
    const std::vector<unsigned char> bytes = pattern(3 << 20, 6);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t child = fork();
        if (child == 0) {
            for (;;) {
                int16_t h = createBasic(path);
                writeAll(h, 0, 0, bytes);
                cfs().insertDS(h, 0, 0);
                cfs().setComment(h, "closed");
                cfs().close(h);
            }
        }
        ASSERT_GT(child, 0);
        usleep(static_cast<useconds_t>(5000 + (round * 7919) % 60000));
        kill(child, SIGKILL);
        int status;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const Seen s = seen(path);
        EXPECT_TRUE(s == (Seen{"committed", 1}) || s == (Seen{"basic", 0}) ||
                    s == (Seen{"closed", 1}))
            << s;
        /* A journal that is empty (the kill came between making it and
         * writing its header) or whose header SQLite has zeroed is never
         * played back, and the next writer reuses it. */
        std::vector<std::string> left = dir.entries();
        const auto neverPlayed = [&] {
            const std::string journal = slurp(path + "-journal");
            return journal.empty() || journal.compare(0, 8, std::string(8, '\0')) == 0;
        };
        if (left.size() == 2 && left[1] == "f.cfs-journal" && neverPlayed()) {
            left.pop_back();
        }
        EXPECT_EQ(left, std::vector<std::string>{"f.cfs"});
    }
}

}  // namespace

namespace {
CfsGetSectionsFn getSectionsFn() {
    return reinterpret_cast<CfsGetSectionsFn>(cfs().lookup(CFS_ORD_GET_SECTIONS));
}
CfsCheckPagesFn checkPagesFn() {
    return reinterpret_cast<CfsCheckPagesFn>(cfs().lookup(CFS_ORD_CHECK_PAGES));
}
/* Every section of a file reads back, and every page checks (bytes checked against their sums). */
int readsWhole(const std::string &path, int want) {
    int16_t h = cfs().open(path.c_str(), 0, 0);
    if (h < 0) return h;
    int16_t ch, nf, nd, n;
    int r = cfs().fileInfo(h, &ch, &nf, &nd, &n);
    if (r == 0 && n != want) r = 1000 + n;
    for (int s = 1; r == 0 && s <= n; ++s) {
        const int32_t size = cfs().dsSize(h, s);
        if (size < 0) {
            r = size;
            break;
        }
        std::vector<unsigned char> b(static_cast<size_t>(size) + 1);
        if (size > 0) r = cfs().readData(h, s, 0, size, b.data());
        int32_t st, pts;
        float sc[4];
        if (r == 0) r = cfs().getDSChan(h, 1, s, &st, &pts, &sc[0], &sc[1], &sc[2], &sc[3]);
    }
    if (r == 0) r = checkPagesFn()(h);
    const int c = cfs().close(h);
    return r != 0 ? r : c;
}
}  // namespace

/* A read that writes the held sections and fails: -4, recorded for the
 * read, the handle failed, the file at its last commit. A sweep over the
 * n-th file operation. */
TEST(StorageFailure, AReadThatWritesHeldSectionsAndFailsFailsTheHandle) {
    useFaults();
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failure at " + std::to_string(n));
        TempDir dir;
        const std::string path = dir.file("f.cfs");
        int16_t h = committedFile(path);
        ASSERT_GE(h, 0);
        for (int s = 0; s < 5; ++s) {
            ASSERT_EQ(writeAll(h, 0, 0, pattern(200, s)), 0);
            ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
        }
        clearError();
        faults::arm(n, faults::Kind::kIoError, false, 0);
        const int32_t size = cfs().dsSize(h, 6);
        const int16_t c = cfs().commit(h);
        const bool fired = faults::disarm();
        if (size < 0 || c != 0) {
            EXPECT_EQ(c, -4);
            EXPECT_EQ(cfs().close(h), -4);
            const Seen got = seen(path);
            EXPECT_TRUE(got == (Seen{"committed", 1}) || got == (Seen{"committed", 6})) << got;
            if (size < 0) {
                EXPECT_EQ(got, (Seen{"committed", 1}));
            }
        } else {
            EXPECT_EQ(size, 200);
            EXPECT_EQ(cfs().close(h), 0);
            EXPECT_EQ(seen(path), (Seen{"committed", 6}));
            EXPECT_EQ(readsWhole(path, 6), 0);
        }
        if (!fired) break;
    }
}

/* One failure at the n-th file operation anywhere in a write with
 * held sections, a read that writes them, a commit, a close, and an edit
 * (checked at its first change) with held sections: a commit or close that
 * answers 0 holds exactly what the operations since the last one answered
 * 0 for; one that answers -4 leaves the state before; the file opens and
 * reads whole. */
TEST(StorageFailure, OneFailureAnywhereAcrossHeldSectionsAndAnEditsFirstCheck) {
    useFaults();
    for (faults::Kind kind :
         {faults::Kind::kIoError, faults::Kind::kDiskFull, faults::Kind::kNoMemory}) {
        for (bool sticky : {false, true}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " sticky " +
                             std::to_string(sticky) + " failure at " + std::to_string(n));
                TempDir dir;
                const std::string path = dir.file("f.cfs");
                int16_t h = committedFile(path);
                ASSERT_GE(h, 0);
                Seen good{"committed", 1}, cur = good;
                faults::arm(n, kind, sticky, 0);
                auto place = [&](int16_t r) {
                    if (r == 0) ++cur.sections;
                };
                auto comment = [&](int16_t r, const char *c) {
                    if (r == 0) cur.comment = c;
                };
                for (int s = 0; s < 5; ++s) {
                    writeAll(h, 0, 0, pattern(200, s));
                    place(cfs().appendDS(h, 0, 0));
                }
                comment(cfs().setComment(h, "A"), "A");
                cfs().dsSize(h, 3);
                for (int s = 0; s < 3; ++s) {
                    writeAll(h, 0, 0, pattern(300, s));
                    place(cfs().insertDS(h, 0, 0));
                }
                int16_t c = cfs().commit(h);
                if (c == 0)
                    good = cur;
                else
                    cur = good;
                writeAll(h, 0, 0, pattern(100, 7));
                place(cfs().appendDS(h, 0, 0));
                c = cfs().close(h);
                if (c == 0)
                    good = cur;
                else
                    cur = good;
                const Seen afterWrite = good;
                h = cfs().open(path.c_str(), 1, 0);
                if (h >= 0) {
                    std::vector<int32_t> sizes(16);
                    std::vector<uint16_t> flags(16);
                    getSectionsFn()(h, 1, cur.sections, sizes.data(), flags.data());
                    writeAll(h, 0, 0, pattern(150, 8));
                    place(cfs().appendDS(h, 0, 0));
                    comment(cfs().setComment(h, "B"), "B");
                    c = cfs().close(h);
                    if (c == 0) good = cur;
                }
                const bool fired = faults::disarm();
                const Seen got = seen(path);
                EXPECT_EQ(got, good) << "after the write " << afterWrite;
                EXPECT_EQ(readsWhole(path, got.sections), 0);
                if (!fired) break;
            }
        }
    }
}
