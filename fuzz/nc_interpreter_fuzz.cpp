// libFuzzer entry point of the NC reader and the block interpreter.
#include <cstddef>
#include <cstdint>

#include "fuzz/nc_interpreter_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return nc_fuzz::RunNcInterpreterFuzzInput(data, size);
}
