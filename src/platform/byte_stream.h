// A two-way byte stream for a protocol front end: standard input and output,
// or one TCP connection accepted on the loopback interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct ByteStream {
    int in = -1;
    int out = -1;
};

ByteStream StandardStreams();

// Listens on 127.0.0.1:port (never on another interface), tells `announce`
// the port once it listens (port 0 picks a free one), and accepts one
// connection. False with the reason in error.
bool AcceptOneConnection(uint16_t port, void (*announce)(uint16_t port), ByteStream& stream,
                         std::string& error);

// Up to capacity bytes, waiting for at least one: 0 at the end of the input,
// -1 on an error. A signal does not end the wait.
long ReadSome(int fd, char* buffer, std::size_t capacity);
// All of the bytes, or false (the reader has gone).
bool WriteAll(int fd, std::string_view bytes);
// A write to a reader that has gone fails instead of ending the process.
void IgnoreBrokenPipe();
// Ends a connection's reading side so that a blocked ReadSome returns.
void StopReading(const ByteStream& stream);

}  // namespace platform
