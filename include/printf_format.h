#pragma once

// Marks a printf-style function so that the compiler checks every call's
// arguments against its format: `format_index` is the format's parameter
// (counted from 1, `this` included for members), `first_index` the first
// argument checked. Nothing where the compiler has no such check.
// mingw-w64's C++ runtime formats with its own C99 printf (%zu, %llu), not
// msvcrt's, which plain `printf` would check against.
#if defined(__MINGW32__)
#define SONBINDER_PRINTF(format_index, first_index) \
  __attribute__((format(gnu_printf, format_index, first_index)))
#elif defined(__GNUC__)
#define SONBINDER_PRINTF(format_index, first_index) \
  __attribute__((format(printf, format_index, first_index)))
#else
#define SONBINDER_PRINTF(format_index, first_index)
#endif
