#pragma once

#include <cstdint>

// How many encoding threads a row may have. Each thread holds a whole WAV
// image, its Ogg file as it grows and the encoder's own state, so on a
// 32-bit Windows program (2 to 4 GB of address space) a machine of many
// cores encoding long music runs out of memory long before it runs out of
// cores: the threads are bounded by the memory left as well.

// The memory one thread may hold besides its WAV image and its Ogg file
// (the encoder's buffers), and what the rest of the program keeps free.
constexpr uint64_t kEncoderWorkingBytes = 16ull << 20;
constexpr uint64_t kProgramReserveBytes = 64ull << 20;

// The threads to start: `wanted` (--jobs, or one per processor) as far as
// `memory_left` bytes hold, each thread the largest source of the row
// (`largest_source` bytes, its Ogg file counted as large again) and
// kEncoderWorkingBytes, with kProgramReserveBytes kept back; at least 1.
// `memory_known` false (the system did not tell) leaves `wanted`.
int ThreadsWithinMemory(int wanted, bool memory_known, uint64_t memory_left,
                        uint64_t largest_source);
