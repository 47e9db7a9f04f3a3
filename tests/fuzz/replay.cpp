// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The main() of a fuzz harness outside libFuzzer: the test build links every harness
// with it, and CTest runs each harness once over its corpus and its findings.
//
//   fuzz_<name> PATH...
//
// Each PATH is an input file or a directory of them (its files in name order, not its
// subdirectories). A path that does not exist is passed over, since most harnesses have
// no findings; the run fails when no file was run at all, so a mistyped corpus cannot
// pass. The empty input runs first, as libFuzzer runs it first.
//
// The limits scripts/fuzz sets hold here too, so that an input kept for an allocation
// or a run without bound fails again if the bound is lost: no single allocation over
// 512 MB (under AddressSanitizer, which tells the allocations), no peak over 512 MB of
// memory more than the process held before the first input, and no input over 30 s
// (three times the fuzzer's limit: this build is unoptimised).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

// The sanitizers' runtime, when the build has one.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *,
                                                                                                  std::size_t),
                                                                               void (*freeHook)(const volatile void *));
extern "C" __attribute__((weak)) void __sanitizer_print_stack_trace();

namespace {

namespace fs = std::filesystem;

constexpr std::size_t allocationLimit = std::size_t(512) << 20;
constexpr long memoryLimitKiB = 512 * 1024;
constexpr auto timeLimit = std::chrono::seconds(30);

void limitAllocation(const volatile void *, std::size_t size)
{
    static bool reported = false;
    if (size <= allocationLimit || reported)
        return;
    reported = true;
    // No stdio here: it may allocate, inside the allocator's hook.
    static constexpr char message[] = "replay: one allocation over 512 MB, at\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    std::abort();
}

void ignoreFree(const volatile void *) {}

long peakMemoryKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool runFile(const fs::path &path, long baselineKiB)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "replay: %s cannot be read\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A buffer of exactly the input's size, as libFuzzer passes, so that AddressSanitizer
    // sees a read one byte past its end.
    const auto input = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), input.get());
    // Named first: when the harness crashes, this line says which input did it.
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > timeLimit) {
        std::fprintf(stderr, "replay: %s ran for %lld s\n", path.c_str(),
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(took).count()));
        return false;
    }
    if (const long grown = peakMemoryKiB() - baselineKiB; grown > memoryLimitKiB) {
        std::fprintf(stderr, "replay: %s took the process's memory %ld MB past its start\n", path.c_str(),
                     grown / 1024);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (__sanitizer_install_malloc_and_free_hooks)
        __sanitizer_install_malloc_and_free_hooks(limitAllocation, ignoreFree);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    const auto empty = std::make_unique<std::uint8_t[]>(0);
    LLVMFuzzerTestOneInput(empty.get(), 0);
    const long baselineKiB = peakMemoryKiB();

    int ran = 0;
    bool failed = false;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code error;
        if (!fs::exists(path, error)) {
            std::fprintf(stderr, "replay: %s does not exist, passed over\n", path.c_str());
            continue;
        }
        std::vector<fs::path> files;
        if (fs::is_directory(path)) {
            for (const fs::directory_entry &entry : fs::directory_iterator(path)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const fs::path &file : files) {
            if (!runFile(file, baselineKiB))
                failed = true;
        }
        std::fprintf(stderr, "replay: %zu inputs from %s\n", files.size(), path.c_str());
        ran += int(files.size());
    }
    if (ran == 0) {
        std::fprintf(stderr, "replay: no input was run\n");
        return 1;
    }
    return failed ? 1 : 0;
}
