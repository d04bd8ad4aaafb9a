// A library the options file names in the tests: it writes "called" and its
// argument into the file its argument names.
#include <cstdio>

extern "C" double PreGraphicsInitialisation(const char* argument) {
    if (FILE* file = std::fopen(argument, "w")) {
        std::fputs("called", file);
        std::fclose(file);
    }
    return 0;
}
