// Replays a fuzz target's corpus without libFuzzer: every file in the folders given on the command line is
// fed once to LLVMFuzzerTestOneInput. A crash or sanitizer report fails the CTest test that runs this.
//
// A target that keeps its state from one input to the next reports what each input did (MirefallFuzzOutcome); its
// inputs are then played a second time in the reverse order, and an input that ends differently fails the replay:
// an input's result may not depend on the inputs before it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// The target's one-time start-up, as libFuzzer calls it, when the target has one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// What the last input did, as a number, when the target reports it.
extern "C" __attribute__((weak)) uint64_t MirefallFuzzOutcome();

namespace {

uint64_t Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return MirefallFuzzOutcome ? MirefallFuzzOutcome() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i]))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    std::vector<uint64_t> outcomes;
    for (const auto& file : inputs) outcomes.push_back(Replay(file));
    std::printf("replayed %zu inputs\n", inputs.size());
    int failures = 0;
    if (MirefallFuzzOutcome) {
        for (size_t i = inputs.size(); i-- > 0;) {
            if (Replay(inputs[i]) == outcomes[i]) continue;
            std::printf("%s ends differently when other inputs come before it\n", inputs[i].c_str());
            ++failures;
        }
        std::printf("replayed them again in the reverse order: %d ended differently\n", failures);
    }
    return !inputs.empty() && failures == 0 ? 0 : 1;
}
