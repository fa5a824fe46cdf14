#pragma once

namespace platform {

// A program started with a standard stream closed (`2>&-`, as some launchers and service managers leave
// it) would hand that descriptor to the next file it opens: the X connection, a stored file. Each of
// descriptors 0, 1 and 2 that is closed is opened on /dev/null, for the program and for what it starts.
// First of all, before anything opens a file. False when one could not be opened.
bool openClosedStandardStreams();

} // namespace platform
