#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A TCP proxy of the test's own on 127.0.0.1 between a store and a server. cut(true) stops
// forwarding either way without closing anything, as a pulled cable or a dropping firewall does:
// the store's bytes are taken by the kernel and no answer ever comes. New connections are accepted
// but get nothing while it is cut. cut(false) forwards again what was held.
class TcpProxy {
public:
    explicit TcpProxy(int targetPort) : target_(targetPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        ::bind(listen_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listen_, 16);
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~TcpProxy() {
        quit_ = true;
        thread_.join();
        for (const Pair &pair : pairs_) {
            ::close(pair.client);
            ::close(pair.server);
        }
        ::close(listen_);
    }
    int port() const { return port_; }
    void cut(bool on) { cut_ = on; }
    // Forwards this many more bytes from the store to the server, then cuts.
    void cutAfter(long bytes) { budget_ = bytes; }

private:
    struct Pair {
        int client;
        int server;
    };
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }
    bool pass(int from, int to, bool fromClient) {
        char buffer[65536];
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        if (fromClient && budget_ >= 0) {
            if (n >= budget_) {
                n = budget_;
                cut_ = true;
            }
            budget_ -= n;
            if (cut_)
                budget_ = -1;
        }
        return ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
    }
    void run() {
        while (!quit_) {
            std::vector<pollfd> watched{{listen_, POLLIN, 0}};
            const bool forwarding = !cut_;
            if (forwarding)
                for (const Pair &pair : pairs_) {
                    watched.push_back({pair.client, POLLIN, 0});
                    watched.push_back({pair.server, POLLIN, 0});
                }
            // A pair accepted below is watched from the next round on.
            const size_t watchedPairs = forwarding ? pairs_.size() : 0;
            if (::poll(watched.data(), watched.size(), 20) <= 0)
                continue;
            if (watched[0].revents & POLLIN) {
                const int client = ::accept(listen_, nullptr, nullptr);
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address = loopback(target_);
                if (client >= 0 &&
                    ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                    pairs_.push_back({client, server});
            }
            if (!forwarding)
                continue;
            for (size_t i = 0; i < watchedPairs; ++i) {
                const short fromClient = watched[1 + 2 * i].revents, fromServer = watched[2 + 2 * i].revents;
                bool alive = true;
                if (fromClient)
                    alive = pass(pairs_[i].client, pairs_[i].server, true);
                if (alive && fromServer && !cut_)
                    alive = pass(pairs_[i].server, pairs_[i].client, false);
                if (!alive) {
                    // One side closed: the other is closed too, as the network would tell it.
                    ::close(pairs_[i].client);
                    ::close(pairs_[i].server);
                    pairs_[i].client = -1;
                }
            }
            std::vector<Pair> open;
            for (const Pair &pair : pairs_)
                if (pair.client >= 0)
                    open.push_back(pair);
            pairs_ = open;
        }
    }

    int target_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> cut_{false};
    std::atomic<bool> quit_{false};
    std::atomic<long> budget_{-1};
    std::vector<Pair> pairs_;
    std::thread thread_;
};
