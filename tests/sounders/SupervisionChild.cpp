// Stands in for a suite program that the supervisor starts: copied under the
// suite's program names, it records how it was started and stays alive.
//
//   CORVANE_CHILD_RECORD  folder: writes "<own name>.<pid>" there holding its
//                         working folder and then every argument, each ended
//                         by a zero byte (written aside, then renamed, so a
//                         reader never sees half a record)
//   CORVANE_CHILD_LINGER  seconds to stay alive (600 when unset; bounded, so
//                         a forgotten one goes away)
//   CORVANE_CHILD_IGNORE_TERM  when set, SIGTERM is ignored (from before the
//                         record is written, so a reader of the record knows)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (std::getenv("CORVANE_CHILD_IGNORE_TERM"))
        std::signal(SIGTERM, SIG_IGN);
    if (const char *folder = std::getenv("CORVANE_CHILD_RECORD")) {
        std::string self = argc > 0 ? argv[0] : "child";
        const std::string::size_type slash = self.rfind('/');
        if (slash != std::string::npos)
            self = self.substr(slash + 1);
        const std::string name = self + "." + std::to_string(::getpid());
        const std::string aside = std::string(folder) + "/." + name;
        char cwd[4096] = {0};
        if (!::getcwd(cwd, sizeof cwd))
            cwd[0] = '\0';
        if (std::FILE *file = std::fopen(aside.c_str(), "wb")) {
            std::fwrite(cwd, 1, std::string(cwd).size() + 1, file);
            for (int i = 0; i < argc; ++i)
                std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, file);
            std::fclose(file);
            std::rename(aside.c_str(), (std::string(folder) + "/" + name).c_str());
        }
    }
    const char *linger = std::getenv("CORVANE_CHILD_LINGER");
    unsigned seconds = linger ? unsigned(std::atoi(linger)) : 600;
    while (seconds > 0)
        seconds = ::sleep(seconds);
    return 0;
}
