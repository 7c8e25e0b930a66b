/*
 * Runs the test KISS server. The constructor binds a loopback listener, reads back the port it got
 * and starts a thread in Serve. Serve accepts one client per ServedConnection in order, sends that
 * connection's bytes in seeded random chunks, then ends it as its ConnectionEnd says. The
 * destructor and Serve share client_ under clientMutex_, along with the stopping_ flag. The
 * destructor sets stopping_, shuts down the listener and the current client to wake a blocked
 * accept or recv, then joins. Wait only joins.
 */
#include "kiss_test_server.h"

#include "capture_generator.h"

#include <chrono>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qav1::testsupport {

namespace {

// Chunk lengths are drawn in 1..700 and capped at the bytes still left to send.
constexpr std::uint32_t kLongestChunk = 700;
constexpr auto kPause = std::chrono::milliseconds(3);

// Sends everything, unless the client went away or the server is stopping.
bool SendAll(int client, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a vanished client into an error instead of SIGPIPE. A
        // partial send loops on the rest.
        const ssize_t sent = ::send(client, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

KissTestServer::KissTestServer(std::vector<ServedConnection> connections, std::uint32_t seed, std::uint16_t port)
{
    // A failed socket() is caught at the check below, since listener_ < 0 is tested first.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then writes the bound port back into address.
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // sockaddr_in is one of the address kinds that sockaddr stands for.
    auto* generic = static_cast<sockaddr*>(static_cast<void*>(&address));
    if (listener_ < 0 || ::bind(listener_, generic, sizeof address) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, generic, &length) != 0) {
        throw std::runtime_error("the test's KISS server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, so listener_ and port_ are set before Serve uses them.
    thread_ = std::thread(&KissTestServer::Serve, this, std::move(connections), seed);
}

KissTestServer::~KissTestServer()
{
    // Set before the shutdowns, so a loop they wake sees it and leaves.
    stopping_ = true;
    // Both wake the thread: an accept or a receive in progress returns at once.
    ::shutdown(listener_, SHUT_RDWR);
    {
        const std::lock_guard lock(clientMutex_);
        // Under the lock, so Serve cannot close the descriptor between the check and the shutdown.
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    // Not joinable if Wait has already joined.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

void KissTestServer::Wait()
{
    if (thread_.joinable()) thread_.join();
}

void KissTestServer::Serve(std::vector<ServedConnection> connections, std::uint32_t seed)
{
    std::mt19937 random(seed);
    for (const ServedConnection& connection : connections) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // Accept fails once the listener is shut down, and the remaining connections are then
        // never served.
        if (client < 0) return;
        ++accepted_;
        {
            const std::lock_guard lock(clientMutex_);
            client_ = client;
        }
        bool open = true;
        // Sending stops when the bytes run out, a send fails, or the server is stopping.
        for (std::size_t at = 0; open && at < connection.bytes.size() && !stopping_;) {
            const std::size_t size =
                std::min<std::size_t>(Uniform(random, 1, kLongestChunk), connection.bytes.size() - at);
            open = SendAll(client, connection.bytes.data() + at, size);
            at += size;
            // A draw of 0 in 0..3 comes one time in four and adds a 3 ms pause.
            if (Uniform(random, 0, 3) == 0) std::this_thread::sleep_for(kPause);
        }
        if (connection.end == ConnectionEnd::HoldOpen) {
            char ignored;
            // recv returns 0 when the client closes and fails after the destructor's shutdown;
            // either ends the hold.
            while (open && !stopping_ && ::recv(client, &ignored, 1, 0) > 0) {
            }
        }
        if (connection.end == ConnectionEnd::Reset) {
            // Linger on with a zero timeout makes close send a reset instead of an orderly end.
            const linger abortive{.l_onoff = 1, .l_linger = 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        const std::lock_guard lock(clientMutex_);
        client_ = -1;
        ::close(client);
    }
}

}  // namespace qav1::testsupport
