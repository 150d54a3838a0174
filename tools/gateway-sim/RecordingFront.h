#pragma once

#include "RequestSplitter.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

namespace quillon {

// The simulator's public side: it accepts the clients' connections, in plain TCP or TLS, keeps every
// request's head and body exactly as the client sent them, and relays each connection's bytes both ways
// to the HTTP server behind it on a loopback port. One connection of the client is one connection to
// that server, so the server's peer port names the client's connection; closing either side closes
// the other.
class RecordingFront
{
public:
    struct Received
    {
        std::string head;
        std::string body;
        int clientPort = 0;
    };

    RecordingFront();
    ~RecordingFront();
    RecordingFront(const RecordingFront&) = delete;
    RecordingFront& operator=(const RecordingFront&) = delete;

    // Connections are TLS from now on, with this certificate chain (PEM) and key.
    bool useTls(const std::string& certFile, const std::string& keyFile, std::string* error);
    bool tls() const { return m_tls != nullptr; }

    // Listens on host and port (0: a free port), relaying to 127.0.0.1:innerPort.
    bool start(const std::string& host, int port, int innerPort, std::string* error);
    void stop();
    int port() const { return m_port; }

    // The request the server behind received on the connection from relayPort with this method and
    // target, as the client sent it; the requests before it on that connection that the server never
    // handed on are dropped. False when there is none; the client's port is filled in all the same.
    bool take(int relayPort, const std::string& method, const std::string& target, Received& out);

private:
    struct Connection
    {
        int clientPort = 0;
        std::deque<RequestSplitter::Captured> requests;
        bool ended = false;
        std::chrono::steady_clock::time_point endedAt;
    };
    struct Relay
    {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void relay(int client, int clientPort);
    void keep(int relayPort, std::vector<RequestSplitter::Captured> requests);
    void ended(int relayPort);

    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> m_tls;
    int m_listen = -1;
    int m_wake[2] = {-1, -1}; // a byte in it stops every loop
    int m_port = 0;
    int m_innerPort = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;

    std::mutex m_mutex;
    std::list<std::unique_ptr<Relay>> m_relays;
    std::map<int, Connection> m_connections; // by the relay's port towards the server
};

} // namespace quillon
