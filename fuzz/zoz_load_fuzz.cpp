// libFuzzer entry point of the ZOZ and DMFZ loader.
#include <cstddef>
#include <cstdint>

#include "fuzz/zoz_load_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zoz_fuzz::RunZozLoadFuzzInput(data, size);
}
