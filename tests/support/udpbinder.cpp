// Proves that a namespace has its own ports and a working loopback.
//   corvane_udp_binder PORT MARKER_FOLDER NAME PEER_NAME
// Binds UDP PORT on all addresses (no address reuse), sends itself a datagram
// over 127.0.0.1, creates MARKER_FOLDER/NAME, then keeps the port until
// MARKER_FOLDER/PEER_NAME appears (30 s at most).
// Exit: 0 done, 1 bind failed, 2 peer never appeared, 3 loopback silent, 4 usage.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT MARKER_FOLDER NAME PEER_NAME\n", argv[0]);
        return 4;
    }
    const int port = std::atoi(argv[1]);
    const std::string folder = argv[2];

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "bind %d: %s\n", port, std::strerror(errno));
        return 1;
    }

    sockaddr_in loopback = address;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char ping[] = "ping";
    ::sendto(fd, ping, sizeof ping, 0, reinterpret_cast<sockaddr *>(&loopback), sizeof loopback);
    pollfd waitRead{fd, POLLIN, 0};
    char buffer[16];
    if (::poll(&waitRead, 1, 5000) != 1 || ::recv(fd, buffer, sizeof buffer, 0) != sizeof ping) {
        std::fprintf(stderr, "no datagram over loopback\n");
        return 3;
    }

    const std::string mine = folder + "/" + argv[3];
    const int marker = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0)
        ::close(marker);

    const std::string peer = folder + "/" + argv[4];
    for (int i = 0; i < 3000; ++i) {
        struct stat info;
        if (::stat(peer.c_str(), &info) == 0)
            return 0;
        ::usleep(10 * 1000);
    }
    std::fprintf(stderr, "%s never appeared\n", peer.c_str());
    return 2;
}
