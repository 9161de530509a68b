#pragma once

namespace kithra {

// Every large select builds and frees an answer of megabytes. glibc's allocator moves blocks of
// that size between fresh mappings and its heaps, and gives freed heap memory back to the system,
// at thresholds it keeps adjusting to what came before: the same select then pays thousands of
// page faults on one call and none on the next. Fixed thresholds, at the values glibc itself
// settles on after its largest blocks, keep such answers in the heaps on pages already mapped.
// Call once, first thing in main(); does nothing with other C libraries.
void settle_allocator();

}  // namespace kithra
