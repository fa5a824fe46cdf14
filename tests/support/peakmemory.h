#pragma once

namespace testsupport {
// The process's own peak resident memory in KiB, from /proc/self/status (getrusage's maxrss would also
// count the parent's memory at the fork, which Linux carries across exec); 0 when unknown.
long peakKiB();
// Starts the peak over from the resident memory now, so that a test measures its own peak; false when
// the system does not allow it. Free memory the allocator holds is handed back first, so that what the
// test allocates shows in the peak even where it reuses memory freed before.
bool resetPeak();
// The process's resident memory now, in KiB; 0 when unknown.
long residentKiB();
} // namespace testsupport
