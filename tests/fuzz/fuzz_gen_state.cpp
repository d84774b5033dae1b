// Fuzz target: the Genesis state file loaded into a machine running our cartridge, then a few frames
// run; a refused file must leave the machine exactly as it was.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/shared_state.h"
#include "media/gen_state_file.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kGenStateFileSize + 64) return 0;
    // The machine a few frames into our cartridge, kept as a state and restored before every input.
    static std::vector<uint8_t> running(kGenStateFileSize);
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        FuzzGenesisStart(FuzzGenesisCartridge());
        FuzzGenesisRunFrames(2);
        if (!StateEncodeGenesis(running.data())) std::abort();
        ready = true;
    }
    if (!StateDecodeGenesis(running.data(), running.size())) std::abort();
    std::vector<uint8_t> before(kGenStateFileSize), after(kGenStateFileSize);
    if (!StateEncodeGenesis(before.data())) std::abort();
    if (!StateDecodeGenesis(data, size)) {
        if (!StateEncodeGenesis(after.data()) || before != after) std::abort();
        return 0;
    }
    FuzzGenesisRunFrames(2);
    return 0;
}
