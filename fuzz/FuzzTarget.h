#pragma once

#include <cstddef>
#include <cstdint>

// The entry of every fuzz target: libFuzzer calls it with each input, and the replay program with each file
// of a corpus. It returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
