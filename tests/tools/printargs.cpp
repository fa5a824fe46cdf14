// Stands in for the tools the launcher calls (/usr/bin/open, defaults): records the arguments it was
// given, one invocation per record, without interpreting them.
//
// Record: "ARGS <count>\n", then per argument "<byte length>:<bytes>\n". Records go to the file named
// by PARLOMAT_ARGS_LOG (appended), else to standard output. PARLOMAT_ARGS_STATUS sets the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    const char *logPath = std::getenv("PARLOMAT_ARGS_LOG");
    FILE *out = (logPath && *logPath) ? std::fopen(logPath, "ab") : stdout;
    if (!out)
        return 120;
    std::fprintf(out, "ARGS %d\n", argc - 1);
    for (int i = 1; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        std::fprintf(out, "%zu:", length);
        std::fwrite(argv[i], 1, length, out);
        std::fputc('\n', out);
    }
    if (out != stdout)
        std::fclose(out);
    const char *status = std::getenv("PARLOMAT_ARGS_STATUS");
    return status ? std::atoi(status) : 0;
}
