// Stands in for a suite program in process tests: copied under the name a test
// looks for, it just stays alive (bounded, so a forgotten one goes away).
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    unsigned seconds = argc > 1 ? unsigned(std::atoi(argv[1])) : 600;
    while (seconds > 0)
        seconds = ::sleep(seconds);
    return 0;
}
