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
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

namespace fs = std::filesystem;

bool runFile(const fs::path &path)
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
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    const auto empty = std::make_unique<std::uint8_t[]>(0);
    LLVMFuzzerTestOneInput(empty.get(), 0);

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
        int ranHere = 0;
        for (const fs::path &file : files) {
            if (runFile(file))
                ++ranHere;
            else
                failed = true;
        }
        std::fprintf(stderr, "replay: %d inputs from %s\n", ranHere, path.c_str());
        ran += ranHere;
    }
    if (ran == 0) {
        std::fprintf(stderr, "replay: no input was run\n");
        return 1;
    }
    return failed ? 1 : 0;
}
