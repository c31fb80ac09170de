/* The limit for the relay benchmark: the minimal relay (minrelay.c) with the
 * system calls batched both ways. Every datagram that arrives at the given
 * UDP port (14814 by default) goes unchanged to 127.0.0.1:4001; up to 64 are
 * read with one recvmmsg and sent with one sendmmsg, in the order they came.
 * Nothing a relay could do on this machine costs less a datagram, so
 * Corvane's delivered rate is judged against this one's.
 *
 * RCVBUF, when given, is the receive buffer asked for (forced where the
 * privilege allows, as Corvane forces its own): with the kernel's default of
 * about 200 kB, a moment without the processor on a busy machine loses
 * datagrams that a larger buffer would hold, and the loss would then measure
 * the buffer rather than the cost of relaying. Runs until it is killed.
 *   corvane_minrelay_batched [PORT [RCVBUF]] */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { Batch = 64, MaxDatagram = 65536 };

static char buffers[Batch][MaxDatagram];

int main(int argc, char **argv)
{
    const long port = argc > 1 ? strtol(argv[1], NULL, 10) : 14814;
    const long receiveBuffer = argc > 2 ? strtol(argv[2], NULL, 10) : 0;
    if (port <= 0 || port > 65535 || receiveBuffer < 0 || receiveBuffer > (1L << 30)) {
        fprintf(stderr, "usage: corvane_minrelay_batched [PORT [RCVBUF]]\n");
        return 2;
    }
    int in = socket(AF_INET, SOCK_DGRAM, 0);
    int out = socket(AF_INET, SOCK_DGRAM, 0);
    if (in < 0 || out < 0) {
        perror("minrelay_batched: socket");
        return 1;
    }

    if (receiveBuffer > 0) {
        const int size = (int)receiveBuffer;
        if (setsockopt(in, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            setsockopt(in, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    int granted = 0;
    socklen_t grantedLength = sizeof granted;
    getsockopt(in, SOL_SOCKET, SO_RCVBUF, &granted, &grantedLength);

    struct sockaddr_in from;
    memset(&from, 0, sizeof from);
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_ANY);
    from.sin_port = htons((unsigned short)port);
    if (bind(in, (const struct sockaddr *)&from, sizeof from) != 0) {
        fprintf(stderr, "minrelay_batched: cannot bind port %ld: ", port);
        perror(NULL);
        return 1;
    }

    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(4001);

    struct iovec pieces[Batch];
    struct mmsghdr messages[Batch];

    fprintf(stderr, "minrelay_batched: relaying %ld -> 127.0.0.1:4001, %d a system call, receive buffer %d\n",
            port, Batch, granted);
    for (;;) {
        for (int i = 0; i < Batch; ++i) {
            pieces[i].iov_base = buffers[i];
            pieces[i].iov_len = MaxDatagram;
            memset(&messages[i], 0, sizeof messages[i]);
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        /* Blocks for the first datagram, then takes what else is pending. */
        const int got = recvmmsg(in, messages, Batch, MSG_WAITFORONE, NULL);
        if (got <= 0)
            continue;
        /* The same headers go out again, each with its datagram's length. */
        for (int i = 0; i < got; ++i) {
            pieces[i].iov_len = messages[i].msg_len;
            messages[i].msg_hdr.msg_name = &to;
            messages[i].msg_hdr.msg_namelen = sizeof to;
        }
        /* A send may stop short (a full send buffer): the rest goes after
         * it, so that the order holds; a datagram the kernel refuses is
         * dropped as minrelay.c drops it. */
        for (int sent = 0; sent < got;) {
            const int done = sendmmsg(out, messages + sent, (unsigned)(got - sent), 0);
            if (done > 0)
                sent += done;
            else if (errno != EINTR && errno != EAGAIN && errno != ENOBUFS)
                ++sent;
        }
    }
}
