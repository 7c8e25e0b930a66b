// A KISS TCP server for the command's tests, as a TNC's KISS port behaves.
//
//   qav1-kiss-server PORT-FILE SEED CONNECTION...
//
// Listens on 127.0.0.1 at a port the system chooses, writes the port number to PORT-FILE
// (whole, once listening), then serves the connections one after another, one to each
// client, in seeded random chunks, and ends when the last one has ended. A CONNECTION is
// FILE:START:END:HOW, the bytes START up to END (exclusive, "end" for the file's end) of
// FILE, ended by HOW: close, reset (the client reads "Connection reset by peer") or hold
// (kept open until the client closes it).
//
//   qav1-kiss-server --free-port
//
// Prints a port of 127.0.0.1 that nothing listens at: bound, then let go.

#include "kiss_test_server.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qav1::testsupport::ConnectionEnd;
using qav1::testsupport::ServedConnection;

bool ParseConnection(const std::string& text, ServedConnection& connection)
{
    const std::size_t howAt = text.rfind(':');
    const std::size_t endAt = howAt == std::string::npos ? howAt : text.rfind(':', howAt - 1);
    const std::size_t startAt = endAt == std::string::npos ? endAt : text.rfind(':', endAt - 1);
    if (startAt == std::string::npos) return false;
    std::ifstream file(text.substr(0, startAt), std::ios::binary);
    if (!file) return false;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string endText = text.substr(endAt + 1, howAt - endAt - 1);
    const std::size_t start = std::stoull(text.substr(startAt + 1, endAt - startAt - 1));
    const std::size_t end = endText == "end" ? bytes.size() : std::stoull(endText);
    const std::string how = text.substr(howAt + 1);
    if (start > end || end > bytes.size()) return false;
    connection.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
    if (how == "close") {
        connection.end = ConnectionEnd::Close;
    } else if (how == "reset") {
        connection.end = ConnectionEnd::Reset;
    } else if (how == "hold") {
        connection.end = ConnectionEnd::HoldOpen;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--free-port") {
        std::printf("%u\n", static_cast<unsigned>(qav1::testsupport::KissTestServer({}, 0).Port()));
        return 0;
    }
    if (argc < 4) {
        std::fputs("usage: qav1-kiss-server PORT-FILE SEED FILE:START:END:close|reset|hold...\n", stderr);
        return 2;
    }
    std::vector<ServedConnection> connections;
    for (int k = 3; k < argc; ++k) {
        ServedConnection connection;
        if (!ParseConnection(argv[k], connection)) {
            std::fprintf(stderr, "qav1-kiss-server: cannot serve %s\n", argv[k]);
            return 2;
        }
        connections.push_back(std::move(connection));
    }
    qav1::testsupport::KissTestServer server(std::move(connections), static_cast<std::uint32_t>(std::stoul(argv[2])));
    const std::string portFile = argv[1];
    {
        std::ofstream port(portFile + ".part");
        port << server.Port() << '\n';
    }
    std::rename((portFile + ".part").c_str(), portFile.c_str());
    server.Wait();
    return 0;
}
