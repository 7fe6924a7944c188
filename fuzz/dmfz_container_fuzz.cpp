// libFuzzer entry point of the DMFZ block container.
#include <cstddef>
#include <cstdint>

#include "fuzz/dmfz_container_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dmfz_fuzz::RunDmfzContainerFuzzInput(data, size);
}
