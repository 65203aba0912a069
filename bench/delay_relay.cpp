// A TCP relay that holds every piece of data it passes for a fixed delay in
// each direction: what a link across a network adds, where the kernel offers
// no netem to do it. bench/parallel_bench.sh puts one before each server.
//
// Usage: delay_relay LISTEN_PORT TARGET_PORT DELAY_MS   (127.0.0.1 on both sides; runs until killed)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Piece {
    Clock::time_point due;
    std::vector<char> bytes;
    size_t sent = 0;
};

// One direction of a connection: read from `from`, written to `to` once due.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Piece> queue;
    bool ended = false;    // `from` reached its end
    bool shutDown = false; // the end was passed on
};

struct Pair {
    Direction up;   // client to server
    Direction down; // server to client
    bool done() const { return up.shutDown && down.shutDown; }
};

void nonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in local(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sends what is due; false when the link broke.
bool sendDue(Direction& d, Clock::time_point now)
{
    while (!d.queue.empty() && d.queue.front().due <= now) {
        Piece& p = d.queue.front();
        const ssize_t n = send(d.to, p.bytes.data() + p.sent, p.bytes.size() - p.sent, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        p.sent += size_t(n);
        if (p.sent < p.bytes.size())
            return true;
        d.queue.pop_front();
    }
    if (d.queue.empty() && d.ended && !d.shutDown) {
        shutdown(d.to, SHUT_WR);
        d.shutDown = true;
    }
    return true;
}

// Reads what arrived; false when the link broke.
bool receive(Direction& d, Clock::time_point due)
{
    static char buffer[256 * 1024];
    const ssize_t n = recv(d.from, buffer, sizeof buffer, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) {
        d.ended = true;
        return true;
    }
    d.queue.push_back({due, std::vector<char>(buffer, buffer + n)});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: delay_relay LISTEN_PORT TARGET_PORT DELAY_MS\n");
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const int targetPort = std::atoi(argv[2]);
    const auto delay = std::chrono::microseconds(static_cast<long>(std::atof(argv[3]) * 1000));
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = local(listenPort);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) || listen(listener, 64)) {
        std::perror("delay_relay: listen");
        return 1;
    }
    std::vector<std::unique_ptr<Pair>> pairs;
    for (;;) {
        const Clock::time_point now = Clock::now();
        Clock::duration timeout = Clock::duration::max();
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const auto& pair : pairs) {
            for (const Direction* d : {&pair->up, &pair->down}) {
                short events = d->ended ? 0 : POLLIN;
                if (!d->queue.empty()) {
                    const Piece& p = d->queue.front();
                    timeout = std::min(timeout, std::max(Clock::duration::zero(), p.due - now));
                    if (p.sent > 0)
                        fds.push_back({d->to, POLLOUT, 0});
                }
                fds.push_back({d->from, events, 0});
            }
        }
        timespec wait{};
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
        wait.tv_sec = ns / 1000000000;
        wait.tv_nsec = ns % 1000000000;
        if (ppoll(fds.data(), fds.size(), timeout == Clock::duration::max() ? nullptr : &wait, nullptr) < 0
            && errno != EINTR) {
            std::perror("delay_relay: poll");
            return 1;
        }
        const Clock::time_point after = Clock::now();
        if (fds[0].revents & POLLIN) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0) {
                const int server = socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in target = local(targetPort);
                if (connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                    nonBlocking(client);
                    nonBlocking(server);
                    auto pair = std::make_unique<Pair>();
                    pair->up.from = pair->down.to = client;
                    pair->up.to = pair->down.from = server;
                    pairs.push_back(std::move(pair));
                } else {
                    close(client);
                    close(server);
                }
            }
        }
        for (auto it = pairs.begin(); it != pairs.end();) {
            Pair& pair = **it;
            bool ok = true;
            for (Direction* d : {&pair.up, &pair.down}) {
                if (!d->ended)
                    ok = receive(*d, after + delay) && ok;
                ok = sendDue(*d, after) && ok;
            }
            if (!ok || pair.done()) {
                close(pair.up.from);
                close(pair.up.to);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
}
