/*
 * Durability and refusal of foreign or damaged files: a child process is
 * killed with SIGKILL after a commit or while writing, and the file must
 * then open with exactly what was committed; files that are not of this
 * library, or damaged ones, are refused with -3 and left byte for byte.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "cfs_test_support.h"

using namespace cfstest;

namespace {

/* The committed content every crash test expects to find. */
const size_t kFirstBytes = (2 << 20) + 12345;
const size_t kSecondBytes = 777;

bool writeCommittedPart(int16_t h) {
    return writeAll(h, 0, 0, pattern(kFirstBytes, 1)) == 0 && cfs().insertDS(h, 0, 1) == 0 &&
           writeAll(h, 0, 0, pattern(kSecondBytes, 2)) == 0 && cfs().appendDS(h, 0, 2) == 0 &&
           cfs().setComment(h, "committed") == 0;
}

void expectCommittedPart(const std::string &path) {
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    int16_t channels, nf, nd, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    EXPECT_EQ(sections, 2);
    EXPECT_EQ(readAll(h, 1), pattern(kFirstBytes, 1));
    EXPECT_EQ(readAll(h, 2), pattern(kSecondBytes, 2));
    char time[10], date[10], comment[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, comment), 0);
    EXPECT_STREQ(comment, "committed");
}

/* Runs body in a child process. The child reports through the pipe when it
 * reaches the point after which it may be killed, and ends with SIGKILL
 * itself if nobody does it first. */
void runChild(const std::function<bool(int fd)> &body, int waitMillis) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        bool ok = body(fds[1]);
        if (!ok) {
            _exit(3);
        }
        raise(SIGKILL);
        _exit(4);
    }
    close(fds[1]);
    char mark = 0;
    ssize_t n = read(fds[0], &mark, 1);
    close(fds[0]);
    if (n == 1 && waitMillis >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMillis));
        kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended otherwise, status " << status;
    ASSERT_EQ(n, 1) << "child failed before its mark";
}

void mark(int fd) {
    char c = 'm';
    (void)!write(fd, &c, 1);
}

TEST(Crash, KilledRightAfterCommit) {
    TempDir dir;
    const std::string path = dir.file("c.cfs");
    runChild(
        [&](int fd) {
            int16_t h = createBasic(path);
            if (h < 0 || !writeCommittedPart(h) || cfs().commit(h) != 0) {
                return false;
            }
            mark(fd);
            return true;
        },
        -1);
    expectCommittedPart(path);
}

TEST(Crash, KilledBeforeAnyCommitLeavesTheCreatedFile) {
    TempDir dir;
    const std::string path = dir.file("c.cfs");
    runChild(
        [&](int fd) {
            int16_t h = createBasic(path);
            if (h < 0 || !writeCommittedPart(h)) {
                return false;
            }
            mark(fd);
            return true;
        },
        -1);
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    int16_t channels, nf, nd, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    EXPECT_EQ(sections, 0);
    EXPECT_EQ(channels, 2);
    char time[10], date[10], comment[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, comment), 0);
    EXPECT_STREQ(comment, "basic");
    EXPECT_EQ(cfs().close(h), 0);
}

TEST(Crash, KilledAfterCloseKeepsEverything) {
    TempDir dir;
    const std::string path = dir.file("c.cfs");
    runChild(
        [&](int fd) {
            int16_t h = createBasic(path);
            if (h < 0 || !writeCommittedPart(h) || cfs().close(h) != 0) {
                return false;
            }
            mark(fd);
            return true;
        },
        -1);
    expectCommittedPart(path);
}

/* After the commit the child keeps writing: new sections of several MiB,
 * bytes inside a committed section, a new comment. It is killed at several
 * moments; each time the file holds exactly the committed part. */
TEST(Crash, KilledInTheMiddleOfWriting) {
    for (int waitMillis : {0, 30, 150}) {
        TempDir dir;
        const std::string path = dir.file("c.cfs");
        runChild(
            [&](int fd) {
                int16_t h = createBasic(path);
                if (h < 0 || !writeCommittedPart(h) || cfs().commit(h) != 0) {
                    return false;
                }
                mark(fd);
                const std::vector<unsigned char> junk = pattern(1 << 20, 99);
                for (int round = 0;; ++round) {
                    cfs().setComment(h, "uncommitted");
                    cfs().writeData(h, 1, 1000 + round % 1000, 4096, junk.data());
                    for (int i = 0; i < 8; ++i) {
                        writeAll(h, 0, i << 20, junk);
                    }
                    cfs().insertDS(h, 1, 0);
                    if (round % 3 == 2) {
                        cfs().removeDS(h, 1);
                    }
                }
            },
            waitMillis);
        /* Once writing is well under way, uncommitted pages have reached
         * the file beside a journal, and opening rolls them back: the file
         * shrinks to its committed size. */
        const size_t killedSize = slurp(path).size();
        if (waitMillis >= 150) {
            EXPECT_TRUE(exists(path + "-journal"));
        }
        expectCommittedPart(path);
        if (waitMillis >= 150) {
            EXPECT_LT(slurp(path).size(), killedSize);
        }
        /* And the recovered file can be edited, and still holds the same. */
        int16_t h = cfs().open(path.c_str(), 1, 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(cfs().setComment(h, "committed"), 0);
        EXPECT_EQ(cfs().close(h), 0);
        expectCommittedPart(path);
    }
}

TEST(Crash, KilledWhileEditingKeepsTheCommittedEdit) {
    TempDir dir;
    const std::string path = dir.file("c.cfs");
    int16_t h = createBasic(path);
    ASSERT_TRUE(writeCommittedPart(h));
    ASSERT_EQ(cfs().close(h), 0);
    runChild(
        [&](int fd) {
            int16_t e = cfs().open(path.c_str(), 1, 0);
            const unsigned char zeros[64] = {0};
            if (e < 0 || cfs().setComment(e, "edited") != 0 ||
                cfs().writeData(e, 2, 0, 64, zeros) != 0 || cfs().commit(e) != 0) {
                return false;
            }
            mark(fd);
            const std::vector<unsigned char> junk = pattern(1 << 20, 5);
            for (;;) {
                cfs().setComment(e, "not committed");
                writeAll(e, 1, 0, junk);
            }
        },
        50);
    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    char time[10], date[10], comment[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, comment), 0);
    EXPECT_STREQ(comment, "edited");
    EXPECT_EQ(readAll(h, 1), pattern(kFirstBytes, 1));
    std::vector<unsigned char> second = pattern(kSecondBytes, 2);
    std::fill(second.begin(), second.begin() + 64, 0);
    EXPECT_EQ(readAll(h, 2), second);
    EXPECT_EQ(cfs().close(h), 0);
}

/* An edit of a file holding two sections: the first is removed, a sweep
 * of 3 MiB is appended and the comment changed. Before its commit the file
 * must read as it was; after, as edited, without the removed bytes. */
const size_t kAppendedBytes = (3 << 20) + 5;

void writeUnedited(const std::string &path) {
    int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    ASSERT_EQ(writeAll(h, 0, 0, distinctBytes(kFirstBytes, 1)), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 1), 0);
    ASSERT_EQ(writeAll(h, 0, 0, distinctBytes(kSecondBytes, 2)), 0);
    ASSERT_EQ(cfs().appendDS(h, 0, 2), 0);
    ASSERT_EQ(cfs().setComment(h, "committed"), 0);
    ASSERT_EQ(cfs().close(h), 0);
}

bool edit(int16_t h) {
    return cfs().removeDS(h, 1) == 0 && writeAll(h, 0, 0, distinctBytes(kAppendedBytes, 3)) == 0 &&
           cfs().appendDS(h, 0, 3) == 0 && cfs().setComment(h, "edited") == 0;
}

void expectSections(const std::string &path,
                    const std::vector<std::vector<unsigned char>> &sections, const char *comment) {
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    int16_t channels, nf, nd, count;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &count), 0);
    ASSERT_EQ(count, static_cast<int16_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_TRUE(readAll(h, static_cast<int32_t>(i + 1)) == sections[i]) << "section " << i + 1;
    }
    char time[10], date[10], comment_[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, comment_), 0);
    EXPECT_STREQ(comment_, comment);
}

void expectUnedited(const std::string &path) {
    expectSections(path, {distinctBytes(kFirstBytes, 1), distinctBytes(kSecondBytes, 2)},
                   "committed");
}

void expectEdited(const std::string &path) {
    expectSections(path, {distinctBytes(kSecondBytes, 2), distinctBytes(kAppendedBytes, 3)},
                   "edited");
    EXPECT_EQ(firstPieceIn(slurp(path), distinctBytes(kFirstBytes, 1)), -1)
        << "the removed section's bytes remain";
}

/* Opened to edit after a kill, the file has no section 0 left over. */
void expectEditable(const std::string &path) {
    int16_t h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(cfs().dsSize(h, 0), 0);
    EXPECT_EQ(cfs().close(h), 0);
}

TEST(Crash, KilledBetweenAnEditAndItsCommit) {
    struct Case {
        const char *what;
        bool keepEditing;
        int waitMillis;
    };
    const Case cases[] = {
        {"right after the edit", false, -1},
        {"editing on, at once", true, 0},
        {"editing on, a while later", true, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("e.cfs");
        writeUnedited(path);
        runChild(
            [&](int fd) {
                int16_t h = cfs().open(path.c_str(), 1, 0);
                if (h < 0 || !edit(h)) {
                    return false;
                }
                mark(fd);
                const std::vector<unsigned char> junk = distinctBytes(1 << 20, 9);
                while (c.keepEditing) {
                    for (int i = 0; i < 4; ++i) {
                        writeAll(h, 0, i << 20, junk);
                    }
                    cfs().insertDS(h, 1, 0);
                    cfs().removeDS(h, 2);
                }
                return true;
            },
            c.waitMillis);
        expectUnedited(path);
        expectEditable(path);
        expectUnedited(path);
    }
}

/* A writer killed after committing a half-assembled section 0 leaves it
 * in the file. It is no part of the file: an edit starts with an empty
 * section 0, and its bytes go once the edit begins its own. */
TEST(Crash, ASectionLeftAssembledIsNotPartOfAnEdit) {
    TempDir dir;
    const std::string path = dir.file("left.cfs");
    const std::vector<unsigned char> half = distinctBytes(2 << 20, 7);
    runChild(
        [&](int fd) {
            int16_t h = createBasic(path);
            if (h < 0 || !writeCommittedPart(h) || writeAll(h, 0, 0, half) != 0 ||
                cfs().commit(h) != 0) {
                return false;
            }
            mark(fd);
            return true;
        },
        -1);
    expectCommittedPart(path);
    ASSERT_NE(firstPieceIn(slurp(path), half), -1);

    int16_t h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(cfs().dsSize(h, 0), 0);
    const std::vector<unsigned char> sweep = distinctBytes(10, 8);
    ASSERT_EQ(writeAll(h, 0, 0, sweep), 0);
    ASSERT_EQ(cfs().appendDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);

    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    int16_t channels, nf, nd, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    EXPECT_EQ(sections, 3);
    EXPECT_EQ(readAll(h, 3), sweep);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_EQ(firstPieceIn(slurp(path), half), -1) << "the left section's bytes remain";
}

/* The unix VFS makes its system calls through a table that may be changed;
 * in a child, the calls that write the database file and delete the
 * journal are counted during a commit and the child is killed at one of
 * them. */
struct CommitKiller {
    ino_t database = 0;
    std::string journal;
    bool armed = false;
    int writes = 0;
    int killAtWrite = 0;  /* before the n-th write; 0 never */
    int killAtUnlink = 0; /* 1 before deleting the journal, 2 after */
    sqlite3_syscall_ptr pwrite = nullptr, pwrite64 = nullptr, write = nullptr, unlink = nullptr;
};
CommitKiller killer;

void countWrite(int fd) {
    struct stat st;
    if (killer.armed && fstat(fd, &st) == 0 && st.st_ino == killer.database &&
        ++killer.writes == killer.killAtWrite) {
        raise(SIGKILL);
    }
}
ssize_t hookPwrite(int fd, const void *b, size_t n, off_t at) {
    countWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void *, size_t, off_t)>(killer.pwrite)(fd, b, n,
                                                                                          at);
}
ssize_t hookPwrite64(int fd, const void *b, size_t n, off_t at) {
    countWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void *, size_t, off_t)>(killer.pwrite64)(fd, b,
                                                                                            n, at);
}
ssize_t hookWrite(int fd, const void *b, size_t n) {
    countWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(killer.write)(fd, b, n);
}
int hookUnlink(const char *name) {
    const bool journal = killer.armed && killer.journal == name;
    if (journal && killer.killAtUnlink == 1) {
        raise(SIGKILL);
    }
    int r = reinterpret_cast<int (*)(const char *)>(killer.unlink)(name);
    if (journal && killer.killAtUnlink == 2) {
        raise(SIGKILL);
    }
    return r;
}

bool installKiller(const std::string &path) {
    sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
    struct stat st;
    if (vfs == nullptr || vfs->iVersion < 3 || stat(path.c_str(), &st) != 0) {
        return false;
    }
    killer.database = st.st_ino;
    killer.journal = path + "-journal";
    struct Hook {
        const char *name;
        sqlite3_syscall_ptr *real;
        sqlite3_syscall_ptr hook;
    };
    const Hook hooks[] = {
        {"pwrite", &killer.pwrite, reinterpret_cast<sqlite3_syscall_ptr>(hookPwrite)},
        {"pwrite64", &killer.pwrite64, reinterpret_cast<sqlite3_syscall_ptr>(hookPwrite64)},
        {"write", &killer.write, reinterpret_cast<sqlite3_syscall_ptr>(hookWrite)},
        {"unlink", &killer.unlink, reinterpret_cast<sqlite3_syscall_ptr>(hookUnlink)},
    };
    for (const Hook &h : hooks) {
        *h.real = vfs->xGetSystemCall(vfs, h.name);
        if (*h.real != nullptr && vfs->xSetSystemCall(vfs, h.name, h.hook) != SQLITE_OK) {
            return false;
        }
    }
    return killer.unlink != nullptr;
}

/* The edit, then its commit with the killer armed; the number of database
 * writes the commit made is left in countFile when the child lives on. */
void editAndCommit(const std::string &path, int killAtWrite, int killAtUnlink,
                   const std::string &countFile) {
    runChild(
        [&](int fd) {
            if (!installKiller(path)) {
                return false;
            }
            int16_t h = cfs().open(path.c_str(), 1, 0);
            if (h < 0 || !edit(h)) {
                return false;
            }
            mark(fd);
            killer.killAtWrite = killAtWrite;
            killer.killAtUnlink = killAtUnlink;
            killer.armed = true;
            if (cfs().commit(h) != 0) {
                return false;
            }
            killer.armed = false;
            spit(countFile, std::to_string(killer.writes));
            return true;
        },
        -1);
}

TEST(Crash, KilledInTheMiddleOfAnEditsCommit) {
    TempDir dir;
    const std::string original = dir.file("original.cfs");
    writeUnedited(original);
    const std::string bytes = slurp(original);

    /* A commit that is not interrupted, to count its writes. */
    const std::string path = dir.file("e.cfs");
    const std::string countFile = dir.file("writes");
    spit(path, bytes);
    editAndCommit(path, 0, 0, countFile);
    expectEdited(path);
    const int writes = std::atoi(slurp(countFile).c_str());
    ASSERT_GT(writes, 2);

    /* Killed before each of its writes into the file, the commit leaves the
     * file as it was; and so after the last, until the journal is gone. */
    struct Case {
        std::string what;
        int killAtWrite, killAtUnlink;
        bool edited;
    };
    std::vector<Case> cases;
    for (int k = 1; k <= writes; ++k) {
        cases.push_back({"before write " + std::to_string(k) + " into the file", k, 0, false});
    }
    cases.push_back({"with the file written, before the journal goes", 0, 1, false});
    cases.push_back({"once the journal is gone", 0, 2, true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spit(path, bytes);
        std::remove(countFile.c_str());
        editAndCommit(path, c.killAtWrite, c.killAtUnlink, countFile);
        EXPECT_FALSE(exists(countFile)) << "the commit ended before the kill";
        EXPECT_EQ(exists(path + "-journal"), !c.edited);
        if (c.edited) {
            expectEdited(path);
        } else {
            expectUnedited(path);
        }
        expectEditable(path);
    }
}

/* Opening must refuse with -3 in both modes and change nothing: not the
 * file, and no journal or other file beside it. */
void expectRefusedUnchanged(const TempDir &dir, const std::string &path, const char *what) {
    const std::string before = slurp(path);
    const std::vector<std::string> entries = dir.entries();
    for (int32_t enableWrite : {0, 1}) {
        clearError();
        EXPECT_EQ(cfs().open(path.c_str(), enableWrite, 0), -3)
            << what << " enableWrite " << enableWrite;
        EXPECT_RECORDED(-1, CFS_ORD_OPEN_FILE, -3);
        EXPECT_TRUE(slurp(path) == before) << what << " changed";
        EXPECT_EQ(dir.entries(), entries) << what;
    }
}

/* Everything a file opened to read gives through the reading operations,
 * as text; "damaged" when one of them answered -3 (and what came before). */
std::string transcript(const std::string &path) {
    const int16_t h = cfs().open(path.c_str(), 0, 0);
    if (h < 0) {
        return "open " + std::to_string(h);
    }
    std::string t;
    bool damaged = false;
    auto note = [&](long r, const void *p, size_t n) {
        /* Damage is found as broken pages (-3) or bytes that fail their sum (-12). */
        damaged = damaged || r == -3 || r == -12;
        t += std::to_string(r) + ":" + std::string(static_cast<const char *>(p), r < 0 ? 0 : n) +
             ";";
        return r >= 0;
    };
    char time[10], date[10], comment[74];
    int16_t counts[4];
    note(cfs().genInfo(h, time, date, comment), comment, sizeof comment);
    note(cfs().fileInfo(h, &counts[0], &counts[1], &counts[2], &counts[3]), counts, sizeof counts);
    for (int v = 0; v < counts[1] && !damaged; ++v) {
        std::vector<char> value(CFS_VAR_VALUE_AREA, 0);
        note(cfs().getVarVal(h, v, 0, 0, value.data()), value.data(), 8);
    }
    for (int n = 1; n <= counts[3] && !damaged; ++n) {
        uint16_t flags = 0;
        note(cfs().dsFlags(h, n, 0, &flags), &flags, sizeof flags);
        for (int c = 0; c < counts[0] && !damaged; ++c) {
            int32_t d[2];
            float sc[4];
            if (note(cfs().getDSChan(h, c, n, &d[0], &d[1], &sc[0], &sc[1], &sc[2], &sc[3]), d,
                     sizeof d) &&
                d[1] > 0) {
                std::vector<char> buf(65536);
                const int16_t stored = cfs().chanData(h, c, n, 0, std::min(d[1], 8192), buf.data(),
                                                      65536);
                const int16_t error = stored == 0 ? takeError().error : 0;
                note(error == -3 || error == -12 ? error : 0, buf.data(), 16);
            }
        }
        for (int v = 0; v < counts[2] && !damaged; ++v) {
            std::vector<char> value(CFS_VAR_VALUE_AREA, 0);
            note(cfs().getVarVal(h, v, 1, n, value.data()), value.data(), 8);
        }
        const int32_t size = cfs().dsSize(h, n);
        note(size, &size, 4);
        for (int32_t at = 0; at < size && !damaged; at += 65534) {
            std::vector<char> buf(65534);
            const int32_t k = std::min(65534, size - at);
            note(cfs().readData(h, n, at, k, buf.data()), buf.data(), static_cast<size_t>(k));
        }
    }
    cfs().close(h);
    clearError();
    return damaged ? "damaged" : t;
}

/* A damage to one section's rows: refused by an edit, which checks every
 * row before it changes anything; a file opened to read finds it when that
 * section is read, or reads as the original where the damage does not
 * touch what it reads. Either way nothing changes. */
void expectRefusedOrFoundWhenRead(const TempDir &dir, const std::string &path,
                                  const std::string &original, const char *what) {
    const std::string before = slurp(path);
    const std::vector<std::string> entries = dir.entries();
    EXPECT_EQ(editRefusal(path), -3) << what;
    const std::string read = transcript(path);
    if (read != "open -3" && read != "damaged") {
        EXPECT_EQ(read, original) << what << ": read as good";
    }
    EXPECT_TRUE(slurp(path) == before) << what << " changed";
    EXPECT_EQ(dir.entries(), entries) << what;
}

void sqliteExec(const std::string &path, const char *sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(Refusal, FilesOfOtherKindsAreRefusedUnchanged) {
    TempDir dir;
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
    };
    const Case cases[] = {
        {"text", [](const std::string &p) { spit(p, "channel,value\n1,2\n"); }},
        {"empty", [](const std::string &p) { spit(p, ""); }},
        {"zeros", [](const std::string &p) { spit(p, std::string(1 << 17, '\0')); }},
        {"noise",
         [](const std::string &p) {
             std::vector<unsigned char> v = pattern(300000, 4);
             spit(p, std::string(v.begin(), v.end()));
         }},
        {"another SQLite database",
         [](const std::string &p) {
             sqliteExec(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
         }},
        {"SQLite database with this library's header but another schema",
         [](const std::string &p) {
             /* 0x54764346 is the library's application id, format 1. */
             sqliteExec(
                 p,
                 "PRAGMA page_size = 65536; PRAGMA application_id = 1417036614; "
                 "PRAGMA user_version = 1; CREATE TABLE file(x); INSERT INTO file VALUES(1);");
         }},
        {"SQLite database with this library's header of format 2 but another schema",
         [](const std::string &p) {
             sqliteExec(
                 p,
                 "PRAGMA page_size = 4096; PRAGMA application_id = 1417036614; "
                 "PRAGMA user_version = 2; CREATE TABLE file(x); INSERT INTO file VALUES(1);");
         }},
    };
    for (const Case &c : cases) {
        const std::string path = dir.file("foreign.dat");
        c.make(path);
        expectRefusedUnchanged(dir, path, c.what);
        std::remove(path.c_str());
    }
}

class Damaged : public ::testing::Test {
protected:
    void SetUp() override {
        original_ = dir_.file("original.cfs");
        int16_t h = createBasic(original_);
        ASSERT_GE(h, 0);
        ASSERT_TRUE(writeCommittedPart(h));
        ASSERT_EQ(cfs().close(h), 0);
        bytes_ = slurp(original_);
        ASSERT_EQ(bytes_.size() % kPage, 0u);
        /* Where each table starts, and the first overflow page of the first
         * chunk of section bytes, as SQLite itself reports them. */
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(original_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_schema", -1, &s, nullptr),
            SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW) {
            roots_[reinterpret_cast<const char *>(sqlite3_column_text(s, 0))] = sqlite3_column_int(
                s, 1);
        }
        sqlite3_finalize(s);
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT pageno FROM dbstat WHERE name = 'chunk' AND "
                                     "pagetype = 'overflow' AND path LIKE '%+000000'",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        if (sqlite3_step(s) == SQLITE_ROW) {
            firstOverflow_ = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        ASSERT_EQ(roots_.size(), 9u);
        ASSERT_GT(firstOverflow_, 0);
    }
    std::string withPage(int page, char fill) const {
        std::string b = bytes_;
        size_t at = static_cast<size_t>(page - 1) * kPage + (page == 1 ? 100 : 0);
        std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(page * kPage),
                  fill);
        return b;
    }
    static constexpr int kPage = 4096; /* of a new file */
    TempDir dir_;
    std::string original_, bytes_;
    std::map<std::string, int> roots_;
    int firstOverflow_ = 0;
};

TEST_F(Damaged, TruncatedOverwrittenOrExtendedFilesAreRefusedUnchanged) {
    const size_t size = bytes_.size();
    std::vector<std::pair<std::string, std::string>> cases = {
        {"cut to 100 bytes", bytes_.substr(0, 100)},
        {"cut to one page", bytes_.substr(0, kPage)},
        {"cut by one page", bytes_.substr(0, size - kPage)},
        {"cut by 1000 bytes", bytes_.substr(0, size - 1000)},
        {"cut to half", bytes_.substr(0, size / 2)},
        {"a page added", bytes_ + std::string(kPage, '\0')},
        {"header zeroed", std::string(16, '\0') + bytes_.substr(16)},
        {"schema page overwritten", withPage(1, '\xA5')},
    };
    for (const auto &[what, content] : cases) {
        const std::string path = dir_.file("damaged.cfs");
        spit(path, content);
        expectRefusedUnchanged(dir_, path, what.c_str());
        std::remove(path.c_str());
    }
    /* The tables that grow with the sections are read as they are used
     * when a file is opened to read. */
    const std::string original = transcript(original_);
    ASSERT_GT(original.size(), kFirstBytes);
    for (const auto &[table, page] : roots_) {
        const bool perSection = table == "section" || table == "section_channel" ||
                                table == "var_value" || table == "chunk";
        for (char fill : {'\xA5', '\0'}) {
            const std::string what = "root of " + table + (fill ? " overwritten" : " zeroed");
            const std::string path = dir_.file("damaged.cfs");
            spit(path, withPage(page, fill));
            if (perSection) {
                expectRefusedOrFoundWhenRead(dir_, path, original, what.c_str());
            } else {
                expectRefusedUnchanged(dir_, path, what.c_str());
            }
            std::remove(path.c_str());
        }
    }
}

/* The header's page count (bytes 28 to 31) must give the file's length.
 * SQLite itself goes by the length when that count is 0, or when it is
 * marked stale (bytes 92 to 95 differ from the change counter at 24), and
 * rewrites the count in the next write transaction: opened to edit and
 * closed, such a file would change. */
TEST_F(Damaged, HeaderPageCountNotGivingTheLengthIsRefusedUnchanged) {
    auto withCount = [this](uint32_t count, bool stale) {
        std::string b = bytes_;
        for (int i = 0; i < 4; ++i) {
            b[static_cast<size_t>(28 + i)] = static_cast<char>(count >> (24 - 8 * i));
        }
        if (stale) {
            b[95] = static_cast<char>(b[95] ^ 1);
        }
        return b;
    };
    const uint32_t pages = static_cast<uint32_t>(bytes_.size() / kPage);
    const std::pair<const char *, std::string> cases[] = {
        {"page count 0", withCount(0, false)},
        {"page count 0, stale", withCount(0, true)},
        {"page count one short, stale", withCount(pages - 1, true)},
        {"page count one more, stale", withCount(pages + 1, true)},
    };
    for (const auto &[what, content] : cases) {
        const std::string path = dir_.file("header.cfs");
        spit(path, content);
        expectRefusedUnchanged(dir_, path, what);
        std::remove(path.c_str());
    }
    /* Marked stale but giving the length is what SQLite would write too. */
    const std::string path = dir_.file("header.cfs");
    spit(path, withCount(pages, true));
    int16_t h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_TRUE(slurp(path) == withCount(pages, true));
}

/* Files of this library altered through SQLite: structurally sound
 * databases whose content no longer makes one of this library's files. */
TEST_F(Damaged, InconsistentContentIsRefusedUnchanged) {
    const char *const changes[] = {
        "CREATE TABLE extra(x)",
        "CREATE TRIGGER t AFTER UPDATE ON file BEGIN SELECT 1; END",
        "CREATE INDEX i ON section(number)",
        "UPDATE file SET channels = 3",
        "UPDATE file SET comment = 'text, not bytes'",
        "UPDATE file SET comment = zeroblob(80)",
        "DELETE FROM channel WHERE chan = 1",
        "UPDATE channel SET data_type = 7",
        "UPDATE channel SET spacing = 1",
        "UPDATE var_desc SET type = 9 WHERE var_no = 0",
        "DELETE FROM var_value WHERE owner = 0 AND var_no = 1",
        "UPDATE var_value SET value = x'0102030405' WHERE owner = 0 AND var_no = 1",
        "PRAGMA user_version = 1", /* a version whose pages are of another size */
        "PRAGMA user_version = 3",
        "DROP TABLE identity",
        "INSERT INTO identity VALUES(x'01')",
        "DROP TABLE checksum",
        "DELETE FROM checksum WHERE owner = 0",
        "UPDATE checksum SET sum = 'text' WHERE owner = 0",
        "UPDATE file SET block_size = 7",
        "UPDATE channel SET other = 5 WHERE chan = 0",
        "UPDATE var_value SET value = x'01020304' WHERE owner = 0 AND var_no = 1",
    };
    for (const char *sql : changes) {
        const std::string path = dir_.file("altered.cfs");
        spit(path, bytes_);
        sqliteExec(path, sql);
        ASSERT_TRUE(slurp(path) != bytes_) << sql;
        expectRefusedUnchanged(dir_, path, sql);
        std::remove(path.c_str());
    }
    /* Changes to one section's rows: found by a read of that section. */
    const char *const perSection[] = {
        "UPDATE section SET number = 3 WHERE number = 2",
        "UPDATE section SET size = size + 1 WHERE number = 1",
        "UPDATE section SET flags = 65536 WHERE number = 1",
        "UPDATE section SET id = 'x' WHERE number = 2",
        "DELETE FROM section_channel WHERE chan = 1 AND section_id = "
        "(SELECT min(section_id) FROM section_channel)",
        "UPDATE section_channel SET points = -1",
        "UPDATE section_channel SET y_scale = 4294967296",
        "DELETE FROM var_value WHERE owner = (SELECT max(owner) FROM var_value)",
        "UPDATE var_value SET value = x'0102030405' WHERE owner <> 0",
        "DELETE FROM chunk WHERE id = (SELECT max(id) FROM chunk)",
        "UPDATE chunk SET data = substr(data, 1, 100) WHERE id = (SELECT min(id) FROM chunk)",
        "UPDATE chunk SET data = data || x'00' WHERE id = (SELECT max(id) FROM chunk)",
        "INSERT INTO chunk(id, data) VALUES(999999, x'00')",
        "INSERT INTO section_channel VALUES(1, 5, 0, 0, 0, 0, 0, 0)",
        /* Rows moved to a section that does not exist: as many as before. */
        "UPDATE section_channel SET section_id = 999 WHERE chan = 1 AND section_id = "
        "(SELECT max(section_id) FROM section_channel)",
        "UPDATE var_value SET owner = 999 WHERE owner = (SELECT max(owner) FROM var_value)",
    };
    const std::string original = transcript(original_);
    ASSERT_GT(original.size(), kFirstBytes);
    for (const char *sql : perSection) {
        const std::string path = dir_.file("altered.cfs");
        spit(path, bytes_);
        sqliteExec(path, sql);
        ASSERT_TRUE(slurp(path) != bytes_) << sql;
        expectRefusedOrFoundWhenRead(dir_, path, original, sql);
        std::remove(path.c_str());
    }
    /* A change that keeps the file consistent, made the same way, is
     * still a change the checksums find: a section's at its first use. */
    const std::string path = dir_.file("altered.cfs");
    spit(path, bytes_);
    sqliteExec(path, "UPDATE section SET flags = 3 WHERE number = 2");
    int16_t h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    uint16_t flags = 0;
    EXPECT_EQ(cfs().dsFlags(h, 1, 0, &flags), 0);
    EXPECT_EQ(cfs().dsFlags(h, 2, 0, &flags), -12);
    EXPECT_EQ(cfs().close(h), 0);
    /* Many sections at once (operation 101) check the same sums, also in
     * a file opened to read, whose sections are read as they are used. */
    const auto sections = reinterpret_cast<CfsGetSectionsFn>(cfs().lookup(CFS_ORD_GET_SECTIONS));
    ASSERT_NE(sections, nullptr);
    for (int32_t enableWrite : {0, 1}) {
        h = cfs().open(path.c_str(), enableWrite, 0);
        ASSERT_GE(h, 0);
        int32_t sizes[2] = {-1, -1};
        uint16_t many[2] = {0, 0};
        EXPECT_EQ(sections(h, 1, 1, sizes, many), 0) << enableWrite;
        EXPECT_EQ(sections(h, 1, 2, sizes, many), -12) << enableWrite;
        EXPECT_EQ(cfs().close(h), 0);
    }
}

TEST_F(Damaged, BrokenSampleBytesAreFoundWhenEditingAndWhenRead) {
    const std::string path = dir_.file("damaged.cfs");
    spit(path, withPage(firstOverflow_, '\xA5'));
    const std::string before = slurp(path);
    /* An edit checks every page before its first change. */
    EXPECT_EQ(editRefusal(path), -3);
    EXPECT_TRUE(slurp(path) == before);
    /* Reading checks the sample pages as they are read. */
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    std::vector<unsigned char> buf(65534);
    int16_t worst = 0;
    for (int32_t offset = 0; offset < static_cast<int32_t>(kFirstBytes); offset += 65534) {
        int32_t n = std::min<int32_t>(65534, static_cast<int32_t>(kFirstBytes) - offset);
        worst = std::min(worst, cfs().readData(h, 1, offset, n, buf.data()));
    }
    EXPECT_EQ(worst, -3);
    EXPECT_EQ(readAll(h, 2), pattern(kSecondBytes, 2));
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_TRUE(slurp(path) == before);
}

/* A file of version 2 opened to edit is checked as a whole at its first
 * change, whatever the change names: each kind, made on an intact copy,
 * succeeds; made first on a copy with one broken page of sample bytes, it
 * answers -3 (recorded with its operation) and changes nothing, a later
 * change is refused alike, and the handle still reads and closes with 0. */
TEST_F(Damaged, EveryKindOfFirstChangeOfADamagedFileIsRefused) {
    const std::string damaged = withPage(firstOverflow_, '\xA5');
    const unsigned char four[4] = {1, 2, 3, 4};
    const int16_t value = 7;
    struct Change {
        const char *what;
        int ordinal;
        std::function<int16_t(int16_t)> make;
    };
    const Change changes[] = {
        {"file channel", CFS_ORD_SET_FILE_CHAN,
         [](int16_t h) { return cfs().setFileChan(h, 1, "V", "mV", "s", 2, 0, 2, 0); }},
        {"channel of section 0", CFS_ORD_SET_DS_CHAN,
         [](int16_t h) { return cfs().setDSChan(h, 0, 0, 0, 2, 1, 0, 1, 0); }},
        {"channel of section 2", CFS_ORD_SET_DS_CHAN,
         [](int16_t h) { return cfs().setDSChan(h, 0, 2, 0, 2, 1, 0, 1, 0); }},
        {"bytes of section 0", CFS_ORD_WRITE_DATA,
         [&](int16_t h) { return cfs().writeData(h, 0, 0, 4, four); }},
        {"bytes of section 2", CFS_ORD_WRITE_DATA,
         [&](int16_t h) { return cfs().writeData(h, 2, 0, 4, four); }},
        {"clear", CFS_ORD_CLEAR_DS, [](int16_t h) { return cfs().clearDS(h); }},
        {"insert first", CFS_ORD_INSERT_DS, [](int16_t h) { return cfs().insertDS(h, 1, 0); }},
        {"append", CFS_ORD_APPEND_DS, [](int16_t h) { return cfs().appendDS(h, 0, 0); }},
        {"remove the last", CFS_ORD_REMOVE_DS, [](int16_t h) { return cfs().removeDS(h, 2); }},
        {"comment", CFS_ORD_SET_COMMENT, [](int16_t h) { return cfs().setComment(h, "x"); }},
        {"file variable", CFS_ORD_SET_VAR_VAL,
         [&](int16_t h) { return cfs().setVarVal(h, 0, 0, 0, &value); }},
        {"variable of section 2", CFS_ORD_SET_VAR_VAL,
         [&](int16_t h) { return cfs().setVarVal(h, 0, 1, 2, &value); }},
        {"flags of section 2", CFS_ORD_DS_FLAGS,
         [](int16_t h) {
             uint16_t flags = 9;
             return cfs().dsFlags(h, 2, 1, &flags);
         }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.file("copy.cfs");
        spit(path, bytes_);
        int16_t h = cfs().open(path.c_str(), 1, 0);
        ASSERT_GE(h, 0);
        EXPECT_GE(c.make(h), 0) << "intact";
        EXPECT_EQ(cfs().close(h), 0);
        spit(path, damaged);
        const std::vector<std::string> entries = dir_.entries();
        h = cfs().open(path.c_str(), 1, 0);
        ASSERT_GE(h, 0);
        clearError();
        EXPECT_EQ(c.make(h), -3);
        EXPECT_RECORDED(h, c.ordinal, -3);
        EXPECT_EQ(cfs().setComment(h, "later"), -3);
        EXPECT_EQ(readAll(h, 2), pattern(kSecondBytes, 2));
        EXPECT_EQ(cfs().close(h), 0);
        EXPECT_TRUE(slurp(path) == damaged) << "changed";
        EXPECT_EQ(dir_.entries(), entries);
        clearError();
    }
}

/* Another process changes the name of a file while a handle writes or
 * edits it: removes it (rm), or renames another file over it (mv). From
 * then on no commit or close answers 0, the handle's own file (reached
 * here through a second name made beforehand) keeps its last committed
 * state, and the name holds what the other process left there, byte for
 * byte, with no journal beside it. */
enum class NameChange { kRemoved, kReplaced };

std::vector<std::string> entriesBut(const TempDir &dir, const std::string &name) {
    std::vector<std::string> e = dir.entries();
    e.erase(std::remove(e.begin(), e.end(), name), e.end());
    return e;
}

TEST(Name, ChangedUnderAHandleNoCommitOrCloseAnswers0) {
    struct Point {
        const char *what;
        std::function<bool(int16_t)> work; /* before the name changes */
        bool closeOnly;                    /* the next call is close */
    };
    const std::vector<unsigned char> big = distinctBytes(12 << 20, 11);
    const Point points[] = {
        {"before the transaction's first change", [](int16_t) { return true; }, false},
        {"after a change", [](int16_t h) { return cfs().setComment(h, "uncommitted") == 0; },
         false},
        {"after changes beyond the cache, written into the file",
         [&](int16_t h) { return writeAll(h, 0, 0, big) == 0 && cfs().insertDS(h, 0, 0) == 0; },
         false},
        {"after a change, then close",
         [](int16_t h) { return cfs().setComment(h, "uncommitted") == 0; }, true},
    };
    for (const bool editing : {false, true}) {
        for (const NameChange change : {NameChange::kRemoved, NameChange::kReplaced}) {
            for (const Point &p : points) {
                SCOPED_TRACE(std::string(editing ? "edited, " : "written, ") +
                             (change == NameChange::kRemoved ? "rm, " : "mv, ") + p.what);
                TempDir dir;
                const std::string path = dir.file("f.cfs"), kept = dir.file("kept.cfs"),
                                  other = dir.file("other.cfs");
                int16_t h = -1;
                if (editing) {
                    writeUnedited(path);
                    h = cfs().open(path.c_str(), 1, 0);
                } else {
                    h = createBasic(path);
                    ASSERT_TRUE(writeCommittedPart(h));
                    ASSERT_EQ(cfs().commit(h), 0);
                }
                ASSERT_GE(h, 0);
                ASSERT_TRUE(p.work(h));
                ASSERT_EQ(link(path.c_str(), kept.c_str()), 0);
                std::string otherBytes;
                if (change == NameChange::kReplaced) {
                    int16_t g = createBasic(other);
                    ASSERT_GE(g, 0);
                    ASSERT_EQ(cfs().setComment(g, "other"), 0);
                    ASSERT_EQ(cfs().close(g), 0);
                    otherBytes = slurp(other);
                    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
                } else {
                    ASSERT_EQ(unlink(path.c_str()), 0);
                }
                clearError();
                if (p.closeOnly) {
                    EXPECT_EQ(cfs().close(h), -4);
                    EXPECT_RECORDED(h, CFS_ORD_CLOSE_FILE, -4);
                } else {
                    const int16_t first = cfs().setComment(h, "after");
                    const int16_t commit = cfs().commit(h);
                    EXPECT_EQ(commit, -4);
                    if (first == 0) {
                        EXPECT_RECORDED(h, CFS_ORD_COMMIT_FILE, -4);
                    } else {
                        EXPECT_EQ(first, -4);
                        EXPECT_RECORDED(h, CFS_ORD_SET_COMMENT, -4);
                    }
                    EXPECT_EQ(cfs().commit(h), -4);
                    EXPECT_EQ(cfs().close(h), -4);
                }
                if (change == NameChange::kReplaced) {
                    EXPECT_TRUE(slurp(path) == otherBytes) << "the file now under the name changed";
                    int16_t g = cfs().open(path.c_str(), 0, 0);
                    ASSERT_GE(g, 0);
                    char time[10], date[10], comment[74];
                    EXPECT_EQ(cfs().genInfo(g, time, date, comment), 0);
                    EXPECT_STREQ(comment, "other");
                    EXPECT_EQ(cfs().close(g), 0);
                } else {
                    EXPECT_FALSE(exists(path));
                }
                EXPECT_EQ(entriesBut(dir, "f.cfs"), std::vector<std::string>{"kept.cfs"});
                if (editing) {
                    expectUnedited(kept);
                } else {
                    expectCommittedPart(kept);
                }
            }
        }
    }
}

/* The first record of a hot journal beside path: the page it holds. */
uint32_t firstJournalRecord(const std::string &path) {
    const std::string j = slurp(path + "-journal");
    auto be32 = [&j](size_t at) {
        return at + 4 <= j.size() ? (uint32_t{static_cast<unsigned char>(j[at])} << 24) |
                                        (uint32_t{static_cast<unsigned char>(j[at + 1])} << 16) |
                                        (uint32_t{static_cast<unsigned char>(j[at + 2])} << 8) |
                                        static_cast<unsigned char>(j[at + 3])
                                  : 0;
    };
    return be32(be32(20)); /* the header fills one sector, whose size it gives */
}

uint32_t changeCounter(const std::string &path) {
    const std::string b = slurp(path).substr(24, 4);
    return (uint32_t{static_cast<unsigned char>(b[0])} << 24) |
           (uint32_t{static_cast<unsigned char>(b[1])} << 16) |
           (uint32_t{static_cast<unsigned char>(b[2])} << 8) | static_cast<unsigned char>(b[3]);
}

/* A writer of f.cfs is killed with a hot journal; another file of this
 * library with the same history, or a longer one, is renamed over the
 * name. Its change counter is then the journal's, or one more, which a
 * check of the counter alone takes for the journal's own file. The journal
 * is never played into it: opening either way and creating over it answer
 * -3, and the file and the journal stay byte for byte. */
TEST(ForeignJournal, IsNeverPlayedWhateverTheCommitCounts) {
    for (const int moreCommits : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(moreCommits) + " commits more");
        TempDir dir;
        const std::string path = dir.file("f.cfs"), other = dir.file("g.cfs");
        writeUnedited(path);
        writeUnedited(other);
        int16_t g = cfs().open(other.c_str(), 1, 0);
        ASSERT_GE(g, 0);
        for (int i = 0; i < moreCommits; ++i) {
            ASSERT_EQ(cfs().setComment(g, ("other " + std::to_string(i)).c_str()), 0);
            ASSERT_EQ(cfs().commit(g), 0);
        }
        ASSERT_EQ(cfs().close(g), 0);
        runChild(
            [&](int fd) {
                int16_t h = cfs().open(path.c_str(), 1, 0);
                if (h < 0 || !edit(h)) {
                    return false;
                }
                const std::vector<unsigned char> junk = distinctBytes(12 << 20, 12);
                if (writeAll(h, 0, 0, junk) != 0 || cfs().insertDS(h, 0, 0) != 0) {
                    return false;
                }
                mark(fd);
                return true;
            },
            -1);
        ASSERT_TRUE(exists(path + "-journal"));
        EXPECT_EQ(firstJournalRecord(path), 1u)
            << "the first page is not the journal's first record";
        EXPECT_EQ(changeCounter(other), changeCounter(path) + static_cast<uint32_t>(moreCommits));
        ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
        const std::string file = slurp(path), journal = slurp(path + "-journal");
        for (int32_t enableWrite : {0, 1}) {
            clearError();
            EXPECT_EQ(cfs().open(path.c_str(), enableWrite, 0), -3)
                << "enableWrite " << enableWrite;
            EXPECT_RECORDED(-1, CFS_ORD_OPEN_FILE, -3);
        }
        EXPECT_EQ(createBasic(path), -3);
        EXPECT_TRUE(slurp(path) == file) << "the other file changed";
        EXPECT_TRUE(slurp(path + "-journal") == journal) << "the journal changed";
        ASSERT_EQ(unlink((path + "-journal").c_str()), 0);
        expectSections(path, {distinctBytes(kFirstBytes, 1), distinctBytes(kSecondBytes, 2)},
                       moreCommits == 0 ? "committed"
                                        : ("other " + std::to_string(moreCommits - 1)).c_str());
        EXPECT_TRUE(slurp(path) == file);
    }
}

/* The module creates a file and at once sets file variable 0, its stamp.
 * A writer killed after that, before any commit of its own, leaves the
 * file with its stamp; what it did after the stamp is not committed. */
TEST(Crash, KilledBeforeAnyCommitKeepsTheStamp) {
    TempDir dir;
    const std::string path = dir.file("s.cfs");
    runChild(
        [&](int fd) {
            int16_t h = createBasic(path);
            std::vector<char> value(CFS_VAR_VALUE_AREA, 0);
            const int16_t stamp = 1600;
            std::memcpy(value.data(), &stamp, sizeof stamp);
            if (h < 0 || cfs().setVarVal(h, 0, 0, 0, value.data()) != 0 || !writeCommittedPart(h)) {
                return false;
            }
            mark(fd);
            return true;
        },
        -1);
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    int16_t stamp = 0, channels, nf, nd, sections;
    ASSERT_EQ(cfs().getVarVal(h, 0, 0, 0, &stamp), 0);
    EXPECT_EQ(stamp, 1600);
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    EXPECT_EQ(sections, 0);
}

/* A file of format version 1, written by an earlier version of the
 * library: two sections of 1000 and 30 bytes, file variables 1600 and 7,
 * the sections' variable 1 and 2. It opens, reads and edits as before, and
 * stays a file of version 1. */
const std::string kVersionOne = std::string(CFS_FIXTURES) + "/version1.cfs";

std::vector<unsigned char> versionOneBytes(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<unsigned char>((i * 37 + seed * 11) & 0xff);
    }
    return v;
}

void expectVersionOne(const std::string &path, const char *comment, int sections) {
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    char time[10], date[10], comment_[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, comment_), 0);
    EXPECT_STREQ(comment_, comment);
    int16_t channels, nf, nd, count;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &count), 0);
    EXPECT_EQ(count, sections);
    EXPECT_EQ(readAll(h, 1), versionOneBytes(1000, 1));
    EXPECT_EQ(readAll(h, 2), versionOneBytes(30, 2));
    int16_t v16 = 0;
    int32_t v32 = 0;
    EXPECT_EQ(cfs().getVarVal(h, 0, 0, 0, &v16), 0);
    EXPECT_EQ(v16, 1600);
    EXPECT_EQ(cfs().getVarVal(h, 1, 0, 0, &v32), 0);
    EXPECT_EQ(v32, 7);
    EXPECT_EQ(cfs().getVarVal(h, 0, 1, 2, &v16), 0);
    EXPECT_EQ(v16, 2);
    EXPECT_EQ(slurp(path).substr(60, 4), std::string("\0\0\0\1", 4)) << "no longer version 1";
}

TEST(VersionOne, OpensReadsAndEditsAsBefore) {
    TempDir dir;
    const std::string path = dir.file("v1.cfs");
    spit(path, slurp(kVersionOne));
    ASSERT_GT(slurp(path).size(), 0u);
    expectVersionOne(path, "version 1", 2);

    int16_t h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    const std::vector<unsigned char> sweep = distinctBytes(5000, 3);
    ASSERT_EQ(writeAll(h, 0, 0, sweep), 0);
    ASSERT_EQ(cfs().appendDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().setComment(h, "edited"), 0);
    ASSERT_EQ(cfs().close(h), 0);
    expectVersionOne(path, "edited", 3);
    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(readAll(h, 3), sweep);
    EXPECT_EQ(cfs().close(h), 0);

    /* A writer of it killed with a hot journal: the journal is its own and
     * is played back. */
    runChild(
        [&](int fd) {
            int16_t e = cfs().open(path.c_str(), 1, 0);
            if (e < 0 || cfs().setComment(e, "not committed") != 0 ||
                writeAll(e, 0, 0, distinctBytes(12 << 20, 4)) != 0 ||
                cfs().insertDS(e, 1, 0) != 0) {
                return false;
            }
            mark(fd);
            return true;
        },
        -1);
    ASSERT_TRUE(exists(path + "-journal"));
    expectVersionOne(path, "edited", 3);
    EXPECT_FALSE(exists(path + "-journal"));
}

}  // namespace
