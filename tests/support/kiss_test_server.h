#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qav1::testsupport {

// How the server ends a connection once its bytes are sent.
enum class ConnectionEnd {
    Close,     // an orderly close: the client reads the end of the stream
    Reset,     // an abortive close: the client's read fails with "Connection reset by peer"
    HoldOpen,  // kept open until the client closes it or the server is dropped
};

struct ServedConnection {
    std::vector<std::uint8_t> bytes;
    ConnectionEnd end = ConnectionEnd::Close;
};

// A KISS TCP server for tests, as a TNC's KISS port behaves: it listens on 127.0.0.1 at a
// port the system chooses and serves the connections in order, one to each client that
// connects, the bytes in seeded random chunks of 1 to 700 bytes with a short pause after
// about one chunk in four, so that a client reads them in pieces that fall anywhere. It
// reads nothing from its clients. Dropped, it stops at once and closes everything. A port
// may be named (one that a client has been refused at, say); 0 lets the system choose.
class KissTestServer {
public:
    KissTestServer(std::vector<ServedConnection> connections, std::uint32_t seed, std::uint16_t port = 0);
    ~KissTestServer();
    KissTestServer(const KissTestServer&) = delete;
    KissTestServer& operator=(const KissTestServer&) = delete;

    std::uint16_t Port() const { return port_; }

    // Waits until every connection has been served and ended.
    void Wait();

    int ConnectionsAccepted() const { return accepted_; }

private:
    void Serve(std::vector<ServedConnection> connections, std::uint32_t seed);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex clientMutex_;  // the client is shut down (to stop) or closed, never both at once
    int client_ = -1;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace qav1::testsupport
