// Another suite process holding the token lock: takes a classic fcntl write
// lock on bytes 0 to 255 of the lock file, says so by creating the marker
// file, and keeps the lock until it is killed (or ten minutes have passed).
//   corvane_token_lockholder LOCK_FILE MARKER
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane_token_lockholder LOCK_FILE MARKER\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDWR | O_CREAT, 0666);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 256;
    if (::fcntl(fd, F_SETLKW, &range) != 0) {
        std::perror("fcntl");
        return 1;
    }
    std::FILE *marker = std::fopen(argv[2], "w");
    if (!marker) {
        std::perror(argv[2]);
        return 1;
    }
    std::fclose(marker);
    for (int i = 0; i < 600; ++i)
        ::sleep(1);
    return 0;
}
