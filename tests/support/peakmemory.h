#pragma once

namespace testsupport {
// The process's own peak resident memory in KiB, from /proc/self/status (getrusage's maxrss would also
// count the parent's memory at the fork, which Linux carries across exec); 0 when unknown.
long peakKiB();
// The process's resident memory now, in KiB; 0 when unknown.
long residentKiB();
} // namespace testsupport
