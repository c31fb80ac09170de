// Another suite process using the token store on the same files (from the
// environment), as the suite's other programs do.
//   corvane_token_peer int NAME              prints the integer value
//   corvane_token_peer str NAME              prints the string value
//   corvane_token_peer set-int NAME VALUE    exit code 0 when setToken succeeded
//   corvane_token_peer set-str NAME VALUE
//   corvane_token_peer crash-save NAME VALUE BYTES
//       sets an integer token with files limited to BYTES, so the process is
//       killed (SIGXFSZ) in the middle of writing the cache.
#include "db/CGetToken.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvane_token_peer int|str|set-int|set-str|crash-save NAME [VALUE [BYTES]]\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string name = argv[2];
    CGetToken &tokens = CGetToken::instance();

    if (command == "int") {
        std::printf("%d\n", tokens.getTokValueInt(name));
        return 0;
    }
    if (command == "str") {
        std::printf("%s\n", tokens.getTokValueStr(name).c_str());
        return 0;
    }
    if (argc < 4)
        return 2;
    if (command == "set-int")
        return tokens.setToken(name, std::atoi(argv[3])) == 0 ? 0 : 1;
    if (command == "set-str")
        return tokens.setToken(name, std::string(argv[3])) == 0 ? 0 : 1;
    if (command == "crash-save" && argc == 5) {
        // Messages might go to a file that the limit would stop first.
        qInstallMessageHandler(dropMessages);
        const rlim_t bytes = std::strtoul(argv[4], nullptr, 10);
        const struct rlimit limit = {bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
        tokens.setToken(name, std::atoi(argv[3]));
        return 3; // still alive: the limit did not stop the save
    }
    return 2;
}
