#pragma once

#include <functional>
#include <string>

namespace quillon {

// Bytes written straight onto the socket of a request's connection, bypassing the HTTP library: an
// answer that is not HTTP, or a body without end. The connection ends afterwards.
class RawAnswer
{
public:
    // innerPort: the HTTP server's port; the connection is the one from peerAddress:peerPort.
    RawAnswer(int innerPort, std::string peerAddress, int peerPort);
    // bytes as they are, or (endless) a status line and "OK" lines up to cap bytes; stopping() is asked
    // while the client does not read.
    void send(const std::string& bytes, bool endless, size_t cap, const std::function<bool()>& stopping);

private:
    int m_innerPort;
    std::string m_peerAddress;
    int m_peerPort;
};

} // namespace quillon
