#include "allocator.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kithra {

void settle_allocator() {
#if defined(__GLIBC__)
  constexpr int kMapAbove = 32 << 20;   // glibc's own ceiling for its moving threshold
  constexpr int kTrimAbove = 64 << 20;  // twice that, as glibc sets it alongside
  mallopt(M_MMAP_THRESHOLD, kMapAbove);
  mallopt(M_TRIM_THRESHOLD, kTrimAbove);
#endif
}

}  // namespace kithra
