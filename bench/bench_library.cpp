// bench_library: the library's own costs, measured through its export as
// the module binds it, beside plain files written and read with stdio in
// the same run. Prints one row per measurement: medians of repeated runs,
// and ratios where there is a comparison.
//
//   bench_library path/to/libcfs32.so [directory] [big]
//
// `big` is the sample count of the long-section rows (default 5e7).
// The directory must be on a real disk (not tmpfs) for the durable rows.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/cfs_abi.h"
#include "tests/library/cfs_ops_table.h"

namespace {

// Shared by the whole program: main fills c from lookup and sets dir before any measurement runs,
// and the helpers below call the library through c alone. Operations that a library may lack are
// asked of lookup directly, in perSection.
cfsops::Table c;
CfsExportFn lookup;
std::string dir;

// Seconds from a monotonic clock, so a change of the system time cannot distort a difference. Only
// differences between two calls mean anything.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty. Five
// values give the one at index 2; an even count gives the upper of the two middle ones.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/* Median seconds of reps runs of fn; prep runs before each, untimed. */
double timed(int reps, const std::function<void()> &fn, const std::function<void()> &prep = {}) {
    // Needs reps of at least 1, because median indexes into the collected times.
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        if (prep) prep();
        const double t0 = now();
        fn();
        t.push_back(now() - t0);
    }
    return median(t);
}

// The kernel's count of bytes this process has caused to be sent to storage, cumulative since its
// start, so callers subtract two readings. Returns -1 if the file cannot be opened.
long long ioWriteBytes() {
    long long v = -1;
    if (FILE *f = std::fopen("/proc/self/io", "r")) {
        // sscanf matches from the start of the line, so "cancelled_write_bytes:" does not match
        // and v keeps the right value.
        char line[128];
        while (std::fgets(line, sizeof line, f)) std::sscanf(line, "write_bytes: %lld", &v);
        std::fclose(f);
    }
    return v;
}

// The key must include its colon: for "VmRSS:" n is 6 and the number is parsed from offset 7, past
// the tab. atol skips the padding and stops at " kB". Returns -1 when no line matches.
long statusKiB(const char *key) {
    long v = -1;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0) v = std::atol(line + n + 1);
        std::fclose(f);
    }
    return v;
}

// Gives -1 when stat fails, which longRead uses to tell that its input still has to be written.
long long fileBytes(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Both values are seconds and the last column is ours / theirs, so below 1 means faster than the
// comparison. With 0.003 against 0.002 the ratio is 1.50, which meets a goal of 1.5. A goal of 0
// prints no verdict.
void row(const char *what, double ours, const char *other, double theirs, double goal) {
    std::printf("%-52s %10.6f  %-34s %10.6f %7.2f", what, ours, other, theirs, ours / theirs);
    if (goal > 0) std::printf("  goal <= %.2f %s", goal, ours / theirs <= goal ? "met" : "MISSED");
    std::printf("\n");
}

void sizeRow(const char *what, long long bytes, long long limit) {
    std::printf("%-52s %10lld bytes %-28s %10lld  %s\n", what, bytes, "limit", limit,
                bytes <= limit ? "met" : "MISSED");
}

// Ends the whole run at the first failed call, since later rows would measure files that are
// incomplete.
void fail(const char *what, long r) {
    std::fprintf(stderr, "%s: %ld\n", what, r);
    std::exit(1);
}
// Only negative results count as failures, so handles and counts pass. The argument is evaluated
// once, its source text becomes the error message, and the do/while makes it one statement, usable
// after an unbraced if.
#define OK(x)                     \
    do {                          \
        const long r_ = (x);      \
        if (r_ < 0) fail(#x, r_); \
    } while (0)

// A repeatable pattern, which lets longRead check what it reads back. It wraps through the 16-bit
// range: index 4681 gives 32767 and index 4682 gives 32774, stored as -32762.
std::vector<int16_t> samples(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i * 7) & 0xFFFF);
    return v;
}

/* Writes sections x perSection int16 samples in one channel, as the module
 * does it (write, describe, insert), and closes (commits). */
void writeSweeps(const std::string &path, int sections, int perSection) {
    const std::vector<int16_t> x = samples(static_cast<size_t>(perSection));
    const int16_t h = c.create(path.c_str(), "bench", 0, 1, nullptr, nullptr, 0, 0);
    OK(h);
    OK(c.setFileChan(h, 0, "x", "mV", "s", 2, 0, 2, 0));
    for (int s = 0; s < sections; ++s) {
        // Section 0 in the writing calls is the one being built; insertDS then adds it to the
        // file. Finished sections are read back with numbers from 1. The size is in bytes, two per
        // sample.
        OK(c.writeData(h, 0, 0, perSection * 2, x.data()));
        OK(c.setDSChan(h, 0, 0, 0, perSection, 1, 0, 1e-4f, 0));
        OK(c.insertDS(h, 0, 0));
    }
    OK(c.close(h));
}

/* Writes n samples as one section in pieces of at most 65528 bytes. With
 * stamp, the file has one file variable, set right after creation, as the
 * module's creation does (the writer's stamp). */
void writeLong(const std::string &path, const std::vector<int16_t> &x, bool commit,
               bool stamp = false) {
    // Handed to create only when stamp is set; otherwise create gets a null table and a count of
    // 0.
    CfsVarDesc var;
    std::memset(&var, 0, sizeof var);
    std::strcpy(var.description, "stamp");
    var.varType = 2;
    const int16_t h = c.create(path.c_str(), "bench", 0, 1, stamp ? &var : nullptr, nullptr,
                               stamp ? 1 : 0, 0);
    OK(h);
    if (stamp) {
        // The int16 goes into the first two bytes of a zeroed area of full value size.
        char value[CFS_VAR_VALUE_AREA] = {0};
        const int16_t v = 1600;
        std::memcpy(value, &v, sizeof v);
        OK(c.setVarVal(h, 0, 0, 0, value));
    }
    OK(c.setFileChan(h, 0, "x", "mV", "s", 2, 0, 2, 0));
    // Offsets and sizes are passed as int32, so the samples' bytes must stay below 2^31. The
    // default of 5e7 samples makes 1e8 bytes.
    const size_t bytes = x.size() * 2;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(x.data());
    for (size_t done = 0; done < bytes;) {
        // 100,000 samples are 200,000 bytes: three pieces of 65528 and a last one of 3416.
        const size_t n = std::min<size_t>(65528, bytes - done);
        OK(c.writeData(h, 0, static_cast<int32_t>(done), static_cast<int32_t>(n), p + done));
        done += n;
    }
    OK(c.setDSChan(h, 0, 0, 0, static_cast<int32_t>(x.size()), 1, 0, 1, 0));
    OK(c.insertDS(h, 0, 0));
    if (commit) OK(c.commit(h));
    OK(c.close(h));
}

void writePlain(const std::string &path, const void *data, size_t bytes, bool sync) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, bytes, f) != bytes) fail("fwrite", -1);
    if (sync) {
        // The flush must come first: fdatasync covers only what the kernel already has, not bytes
        // still in the stdio buffer.
        std::fflush(f);
        if (fdatasync(fileno(f)) != 0) fail("fdatasync", -1);
    }
    std::fclose(f);
}

/* Reads channel 0 of a section through operation 20 in the module's pieces
 * (at most 32767 elements a call). */
void readChannel(int16_t h, int32_t section, int32_t n, int16_t *out) {
    for (int32_t first = 0; first < n;) {
        // For n = 70000 the full requests are 32767, 32767 and 4466 elements.
        const int32_t want = std::min(n - first, 32767);
        const int32_t got = c.chanData(h, 0, section, first, want, out + first, want * 2);
        // A short result is not an error: the next call continues after the elements received.
        // Zero or less stops the run, as the loop could not advance.
        if (got <= 0) fail("chanData", got);
        first += got;
    }
}

void sizes(size_t big) {
    const std::string one = dir + "/one.cfs";
    {
        const int16_t h = c.create(one.c_str(), "", 0, 1, nullptr, nullptr, 0, 0);
        OK(h);
        const int16_t v = 1;
        OK(c.writeData(h, 0, 0, 2, &v));
        OK(c.setDSChan(h, 0, 0, 0, 1, 1, 0, 1, 0));
        OK(c.insertDS(h, 0, 0));
        OK(c.close(h));
    }
    sizeRow("file size: one sample", fileBytes(one), 65536);
    const std::string hundred = dir + "/hundred.cfs";
    writeSweeps(hundred, 100, 100);
    /* Octave's save -binary of the same sweeps as a struct of cells: 85 KB. */
    sizeRow("file size: 100 sections x 100 int16 (2x save -binary)", fileBytes(hundred), 2 * 85000);
    // Left on disk, so that longRead can use it without writing it again.
    const std::string longFile = dir + "/long.cfs";
    writeLong(longFile, samples(big), false);
    // At the default 5e7 samples the data is 1e8 bytes, so the goal leaves 2,000,000 bytes for
    // everything else in the file.
    std::printf("%-52s %10.4f  (goal <= 1.02 %s)\n", "file size: one long section / its bytes",
                static_cast<double>(fileBytes(longFile)) / (2.0 * static_cast<double>(big)),
                fileBytes(longFile) <= 1.02 * 2.0 * static_cast<double>(big) ? "met" : "MISSED");
}

void perSection() {
    const int n = 10000;
    const std::vector<int16_t> x = samples(100);
    const std::string path = dir + "/sweeps.cfs";
    // Totals in seconds for the three calls, and the close. Each clock reading ends one call and
    // starts the next. Divided by n and multiplied by 1e6, a total of 0.05 s prints as 5 us a
    // section.
    double tw = 0, td = 0, ti = 0, tc = 0;
    {
        const int16_t h = c.create(path.c_str(), "bench", 0, 1, nullptr, nullptr, 0, 0);
        OK(h);
        OK(c.setFileChan(h, 0, "x", "mV", "s", 2, 0, 2, 0));
        for (int s = 0; s < n; ++s) {
            double t0 = now();
            OK(c.writeData(h, 0, 0, 200, x.data()));
            double t1 = now();
            OK(c.setDSChan(h, 0, 0, 0, 100, 1, 0, 1e-4f, 0));
            double t2 = now();
            OK(c.insertDS(h, 0, 0));
            double t3 = now();
            tw += t1 - t0;
            td += t2 - t1;
            ti += t3 - t2;
        }
        const double t0 = now();
        OK(c.close(h));
        tc = now() - t0;
    }
    std::printf("%-52s writeData %.2f us, setDSChan %.2f us, insertDS %.2f us; close %.3f s\n",
                "per section, 10,000 x 100 int16:", tw / n * 1e6, td / n * 1e6, ti / n * 1e6, tc);
    /* Two interleaved channels of 500 and a section variable, as cfswrite
     * writes each sweep: the rows of a section are more than one a table. */
    {
        const std::vector<int16_t> two = samples(1000);
        const CfsVarDesc var = {"sweep", CFS_INT4, 0, "", 0};
        const double t = timed(3, [&] {
            const int16_t h = c.create(path.c_str(), "bench", 0, 2, nullptr, &var, 0, 1);
            OK(h);
            for (int k = 0; k < 2; ++k) OK(c.setFileChan(h, k, "x", "mV", "s", 2, 0, 4, 0));
            for (int32_t s = 0; s < n; ++s) {
                // 2000 bytes hold 500 points of two channels at 2 bytes each. Channel k starts at
                // byte 2k with a spacing of 4, so the last sample of channel 1 sits at byte 2 + 4
                // * 499 = 1998.
                OK(c.writeData(h, 0, 0, 2000, two.data()));
                for (int k = 0; k < 2; ++k) OK(c.setDSChan(h, k, 0, 2 * k, 500, 1, 0, 1e-4f, 0));
                OK(c.setVarVal(h, 0, 1, 0, &s));
                OK(c.appendDS(h, 2000, 0));
            }
            OK(c.close(h));
        });
        std::printf("%-52s %.2f us a section, create..close\n",
                    "per section, 10,000 x 2 x 500 int16 + a variable:", t / n * 1e6);
    }
    // Replaces the two-channel file at the same path. The reads below depend on this order: they
    // expect one channel of 100 points a section, which is all that out can hold.
    const double all = timed(3, [&] { writeSweeps(path, n, 100); });
    std::vector<int16_t> flat(static_cast<size_t>(n) * 100);
    // The same 2,000,000 bytes of sample data in one write. The file stays for the fread
    // comparison below, which reuses flat as its buffer.
    const double plain = timed(
        3, [&] { writePlain(dir + "/sweeps.bin", flat.data(), flat.size() * 2, true); });
    row("write 10,000 sections x 100 int16 + close", all, "fwrite + fdatasync", plain, 0);

    /* Reading every section's channel back. */
    std::vector<int16_t> out(100);
    const double rd = timed(3, [&] {
        const int16_t h = c.open(path.c_str(), 0, 0);
        OK(h);
        int32_t start, points;
        float s[4];
        for (int k = 1; k <= n; ++k) {
            // The description comes first because its point count tells readChannel how much to
            // fetch.
            OK(c.getDSChan(h, 0, k, &start, &points, &s[0], &s[1], &s[2], &s[3]));
            readChannel(h, k, points, out.data());
        }
        OK(c.close(h));
    });
    const double rp = timed(3, [&] {
        FILE *f = std::fopen((dir + "/sweeps.bin").c_str(), "rb");
        if (std::fread(flat.data(), 2, flat.size(), f) != flat.size()) fail("fread", -1);
        std::fclose(f);
    });
    row("open + read 10,000 sections (19 + 20 each)", rd, "fread of the samples", rp, 0);

    /* The same descriptions through operations 101 and 102, when the
     * library has them. */
    auto many = reinterpret_cast<CfsGetSectionsFn>(lookup(CFS_ORD_GET_SECTIONS));
    auto manyChan = reinterpret_cast<CfsGetSectionsChanFn>(lookup(CFS_ORD_GET_SECTIONS_CHAN));
    if (many != nullptr && manyChan != nullptr) {
        std::vector<int32_t> sizes(n), starts(n), points(n);
        std::vector<uint16_t> flags(n);
        // Four floats a section: the two scales and two offsets that getDSChan returns separately.
        std::vector<float> scales(4 * static_cast<size_t>(n));
        const double bulk = timed(3, [&] {
            const int16_t h = c.open(path.c_str(), 0, 0);
            OK(h);
            OK(many(h, 1, n, sizes.data(), flags.data()));
            OK(manyChan(h, 0, 1, n, starts.data(), points.data(), scales.data()));
            // Sections count from 1 but the arrays from 0, hence the minus one.
            for (int k = 1; k <= n; ++k)
                readChannel(h, k, points[static_cast<size_t>(k) - 1], out.data());
            OK(c.close(h));
        });
        row("open + 101 + 102 + read 10,000 sections (20)", bulk, "fread of the samples", rp, 0);
    }
}

void durable(size_t n, double goalTime, double goalBytes, bool stamp = false) {
    const std::vector<int16_t> x = samples(n);
    const std::string cfsPath = dir + "/durable.cfs", raw = dir + "/durable.bin";
    long long ours = 0, theirs = 0;
    const double t = timed(5, [&] {
        // The counter is read around each run, so ours and theirs end up holding the bytes of the
        // last run, while the times are medians of five.
        const long long b0 = ioWriteBytes();
        writeLong(cfsPath, x, true, stamp);
        ours = ioWriteBytes() - b0;
    });
    const double p = timed(5, [&] {
        const long long b0 = ioWriteBytes();
        writePlain(raw, x.data(), n * 2, true);
        theirs = ioWriteBytes() - b0;
    });
    char what[96];
    std::snprintf(what, sizeof what, "durable write of %zu int16 (create%s..close)", n,
                  stamp ? " + stamp" : "");
    row(what, t, "fwrite + fdatasync", p, goalTime);
    std::printf("%-52s %10lld bytes written to disk, %.2f x the samples' (fwrite: %lld)", "", ours,
                static_cast<double>(ours) / (2.0 * static_cast<double>(n)), theirs);
    // For 100,000 samples and a goal of 1.5 the limit is 300,000 bytes. A goal of 0 prints the
    // figures without a verdict.
    if (goalBytes > 0)
        std::printf("  goal <= %.2f %s", goalBytes,
                    static_cast<double>(ours) <= goalBytes * 2.0 * static_cast<double>(n)
                        ? "met"
                        : "MISSED");
    std::printf("\n");
}

void openCost() {
    double at100 = 0;
    // 100 has to come first: its time is the base for the ratio printed at 32767, which shows
    // whether opening slows as sections are added.
    for (int n : {100, 1000, 10000, 32767}) {
        const std::string path = dir + "/open" + std::to_string(n) + ".cfs";
        writeSweeps(path, n, 100);
        std::vector<int16_t> out(100);
        const double t = timed(21, [&] {
            const int16_t h = c.open(path.c_str(), 0, 0);
            OK(h);
            int32_t start, points;
            float s[4];
            // The middle section, counted from 1: 51 of 100, 16384 of 32767.
            OK(c.getDSChan(h, 0, n / 2 + 1, &start, &points, &s[0], &s[1], &s[2], &s[3]));
            readChannel(h, n / 2 + 1, points, out.data());
            OK(c.close(h));
        });
        if (n == 100) at100 = t;
        std::printf("%-52s %10.6f s  (goal <= 0.002 %s)",
                    ("open + read the middle of " + std::to_string(n) + " sections").c_str(), t,
                    t <= 0.002 ? "met" : "MISSED");
        if (n == 32767)
            std::printf("; / at 100: %.2f (goal <= 1.5 %s)", t / at100,
                        t / at100 <= 1.5 ? "met" : "MISSED");
        std::printf("\n");
        std::remove(path.c_str());
    }
}

void longRead(size_t big) {
    const std::string path = dir + "/long.cfs", raw = dir + "/long.bin";
    const std::vector<int16_t> x = samples(big);
    // Reuses the file that sizes leaves when both groups run; writes it only when it is missing.
    if (fileBytes(path) < 0) writeLong(path, x, false);
    writePlain(raw, x.data(), big * 2, false);
    std::vector<int16_t> out(big);
    // Opened outside the timing, so the row compares only the data calls, 1526 of them for 5e7
    // samples.
    const int16_t h = c.open(path.c_str(), 0, 0);
    OK(h);
    const double ours = timed(5, [&] { readChannel(h, 1, static_cast<int32_t>(big), out.data()); });
    // Must precede the fread timing, which overwrites out.
    if (std::memcmp(out.data(), x.data(), big * 2) != 0) fail("read back differs", -1);
    const double theirs = timed(5, [&] {
        FILE *f = std::fopen(raw.c_str(), "rb");
        if (std::fread(out.data(), 2, big, f) != big) fail("fread", -1);
        std::fclose(f);
    });
    char what[96];
    std::snprintf(what, sizeof what, "read %zu int16 through 20 (32767 a call)", big);
    row(what, ours, "fread into the same buffer", theirs, 0);
    /* Memory: the peak above the resident size before one read into a
     * buffer already resident. */
    std::FILE *cr = std::fopen("/proc/self/clear_refs", "w");
    if (cr) {
        std::fputs("5", cr);
        std::fclose(cr);
    }
    const long before = statusKiB("VmRSS:");
    readChannel(h, 1, static_cast<int32_t>(big), out.data());
    const long peak = statusKiB("VmHWM:");
    std::printf("%-52s %10.1f MiB above the start (output already resident)\n",
                "peak memory of that read", static_cast<double>(peak - before) / 1024.0);
    OK(c.close(h));
    std::remove(raw.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s libcfs32.so [directory] [big]\n", argv[0]);
        return 2;
    }
    // Never unloaded, because c and lookup point into the library until exit. A failed load leaves
    // lookup null and ends in the same message as a failed bind.
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    lookup = lib ? reinterpret_cast<CfsExportFn>(dlsym(lib, CFS_EXPORT_SYMBOL)) : nullptr;
    if (lookup == nullptr || cfsops::bindTable(c, lookup) != 0) {
        std::fprintf(stderr, "cannot bind %s\n", argv[1]);
        return 1;
    }
    dir = argc > 2 ? argv[2] : ".";
    // Parsed as a floating-point number so that forms such as 5e7 work.
    const size_t big = argc > 3 ? static_cast<size_t>(std::atof(argv[3])) : 50000000;
    // An optional fourth argument selects groups by substring: "size,long" runs sizes and
    // longRead. Empty runs them all.
    std::string only = argc > 4 ? argv[4] : "";
    auto want = [&](const char *what) {
        return only.empty() || only.find(what) != std::string::npos;
    };
    if (want("size")) sizes(big);
    if (want("section")) perSection();
    if (want("durable")) {
        // The two small writes, without and with the stamp, have goals for time and bytes; the
        // long one has only a time goal, to be no slower than fwrite with fdatasync.
        durable(100000, 1.5, 1.5);
        durable(100000, 1.5, 1.5, true);
        durable(big, 1.0, 0);
    }
    if (want("open")) openCost();
    if (want("long")) longRead(big);
    // A missed goal shows only in the printed rows; the exit status is nonzero only for usage,
    // binding or failed calls.
    return 0;
}
