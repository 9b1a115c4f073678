/*
 * Failures that are not crashes: a full disk, an I/O error, a failed sync
 * (a failing SQLite file layer under the library), and another process
 * holding the file. Work the library accepted is either committed or
 * reported lost; a handle that lost work answers -4 until it is closed, and
 * the file keeps its last committed state.
 */
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "cfs_test_support.h"
#include "tests/fuzz/fault_vfs.h"

using namespace cfstest;
namespace faults = cfsfuzz::faults;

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
 * nothing: the change that failed answers -4, and the handle goes on. */
TEST(StorageFailure, WithNothingAcceptedKeepsTheHandle) {
    useFaults();
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    int16_t h = committedFile(path);
    ASSERT_GE(h, 0);
    const std::vector<unsigned char> big = pattern(12 << 20, 3);
    faults::arm(1, faults::Kind::kDiskFull, true, 0);
    int16_t r = writeAll(h, 0, 0, big);
    ASSERT_TRUE(faults::disarm());
    ASSERT_EQ(r, -4);
    clearError();
    EXPECT_EQ(cfs().setComment(h, "after"), 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_EQ(seen(path), (Seen{"after", 1}));
}

/* A commit that fails at any one of its file operations (a write, a sync
 * of the journal or of the file, the journal's deletion) either commits,
 * or answers -4 and leaves a failed handle and the file as committed
 * before. The sweep goes on until a commit meets no failure. */
TEST(StorageFailure, FailedCommitIsNeverFollowedBySuccess) {
    useFaults();
    for (faults::Kind kind : {faults::Kind::kIoError, faults::Kind::kDiskFull}) {
        bool fired = true;
        for (int nth = 1; fired && nth < 200; ++nth) {
            SCOPED_TRACE("operation " + std::to_string(nth) +
                         (kind == faults::Kind::kDiskFull ? " disk full" : " I/O error"));
            TempDir dir;
            const std::string path = dir.file("f.cfs");
            int16_t h = committedFile(path);
            ASSERT_GE(h, 0);
            ASSERT_EQ(writeAll(h, 0, 0, pattern(3 << 20, 4)), 0);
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

} // namespace

/* Another process, for the tests that need one: this test program run
 * again with CFSTEST_HOLD=<action> <path> <report fd> <release fd>. It does
 * the action through the library (open to read or edit, or create), writes
 * the result as one line to the report pipe, waits until the release pipe
 * gives a byte or closes, then closes the file and ends. A fork alone would
 * not do: the child would share SQLite's record of its parent's locks. */
namespace {
const bool kHolderRan = [] {
    const char *spec = std::getenv("CFSTEST_HOLD");
    if (spec == nullptr) {
        return false;
    }
    char action[16], path[4096];
    int report, release;
    if (std::sscanf(spec, "%15s %4095s %d %d", action, path, &report, &release) != 4) {
        _exit(2);
    }
    const std::string a = action;
    int16_t h = a == "read"   ? cfs().open(path, 0, 0)
                : a == "edit" ? cfs().open(path, 1, 0)
                              : createBasic(path);
    const std::string line = std::to_string(h) + "\n";
    (void)!write(report, line.data(), line.size());
    char c;
    (void)!read(release, &c, 1);
    if (h >= 0) {
        cfs().close(h);
    }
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
        const std::string spec =
            action + " " + path + " " + std::to_string(up[1]) + " " + std::to_string(down[0]);
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            setenv("CFSTEST_HOLD", spec.c_str(), 1);
            execl("/proc/self/exe", "holder", static_cast<char *>(nullptr));
            _exit(3);
        }
        close(up[1]);
        close(down[0]);
        release_ = down[1];
        FILE *in = fdopen(up[0], "r");
        if (in == nullptr || std::fscanf(in, "%d", &result) != 1) {
            result = -100;
        }
        if (in != nullptr) {
            std::fclose(in);
        }
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() { letGo(); }
    /* Lets the holder close its file and waits until it has ended. */
    void letGo() {
        if (pid_ > 0) {
            close(release_);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    int result = -100;

private:
    pid_t pid_ = -1;
    int release_ = -1;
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
    reader.letGo();
    EXPECT_EQ(cfs().commit(h), 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_EQ(seen(path), (Seen{"new", 2}));
}

} // namespace
