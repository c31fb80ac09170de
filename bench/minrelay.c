/* The yardstick for the relay benchmark: the least a relay can do. Every
 * datagram that arrives at UDP port 14814 (or the port given as the only
 * argument, so that it can run beside Corvane) goes unchanged to
 * 127.0.0.1:4001, one recvfrom and one sendto each, with the kernel's default
 * receive buffer. Runs until it is killed.
 *   corvane_minrelay [PORT] */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const long port = argc > 1 ? strtol(argv[1], NULL, 10) : 14814;
    if (port <= 0 || port > 65535) {
        fprintf(stderr, "usage: corvane_minrelay [PORT]\n");
        return 2;
    }
    int in = socket(AF_INET, SOCK_DGRAM, 0);
    int out = socket(AF_INET, SOCK_DGRAM, 0);
    if (in < 0 || out < 0) {
        perror("minrelay: socket");
        return 1;
    }

    struct sockaddr_in from;
    memset(&from, 0, sizeof from);
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_ANY);
    from.sin_port = htons((unsigned short)port);
    if (bind(in, (const struct sockaddr *)&from, sizeof from) != 0) {
        fprintf(stderr, "minrelay: cannot bind port %ld: ", port);
        perror(NULL);
        return 1;
    }

    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(4001);

    fprintf(stderr, "minrelay: relaying %ld -> 127.0.0.1:4001\n", port);
    char buffer[65536];
    for (;;) {
        ssize_t n = recvfrom(in, buffer, sizeof buffer, 0, NULL, NULL);
        if (n < 0)
            continue;
        sendto(out, buffer, (size_t)n, 0, (const struct sockaddr *)&to, sizeof to);
    }
}
