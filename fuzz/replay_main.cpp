// Replays a fuzz target's corpus without libFuzzer: `fuzz_replay NAME FOLDER...` feeds every file in the folders
// once to the named target. A crash or sanitizer report fails the CTest test that runs this.
//
// A target that keeps its state from one input to the next reports what each input did (MirefallFuzzOutcome); its
// inputs are then played a second time in the reverse order, and an input that ends differently fails the replay:
// an input's result may not depend on the inputs before it.
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The engine's start-up, as the libFuzzer programs of the targets that read through it call it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

uint64_t Replay(const TFuzzTarget& target, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target.TestOneInput(bytes.data(), bytes.size());
    return target.Outcome ? target.Outcome() : 0;
}

const TFuzzTarget* FindTarget(const char* name)
{
    for (const TFuzzTarget& target : cFuzzTargets)
        if (std::strcmp(target.Name, name) == 0) return &target;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const TFuzzTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET FOLDER...\ntargets:");
        for (const TFuzzTarget& known : cFuzzTargets) std::fprintf(stderr, " %s", known.Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (target->StartsEngine) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i]))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    std::vector<uint64_t> outcomes;
    for (const auto& file : inputs) outcomes.push_back(Replay(*target, file));
    std::printf("replayed %zu inputs\n", inputs.size());
    int failures = 0;
    if (target->Outcome) {
        for (size_t i = inputs.size(); i-- > 0;) {
            if (Replay(*target, inputs[i]) == outcomes[i]) continue;
            std::printf("%s ends differently when other inputs come before it\n", inputs[i].c_str());
            ++failures;
        }
        std::printf("replayed them again in the reverse order: %d ended differently\n", failures);
    }
    return !inputs.empty() && failures == 0 ? 0 : 1;
}
