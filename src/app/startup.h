#pragma once

namespace startup {
// Runs the program from early start-up to the end of the event loop; returns the exit status.
int run(int argc, char **argv);
}
