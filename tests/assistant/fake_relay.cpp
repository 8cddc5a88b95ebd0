/*
 * Plays a scripted HTTP reply over a loopback socket from a thread of its own and keeps each
 * request it could read. The constructor binds and listens before starting the thread; serve then
 * accepts one connection at a time and hands it to answer, which reads, records and replies. The
 * mutex guards the recorded requests, and the waiting loops watch stopping_ so that the destructor
 * can join soon.
 */
#include "fake_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quillmark::assistant::testing {
namespace {

// Port 0 lets the system pick a free one, and getsockname reads back which. The caller owns the
// descriptor and decides whether to listen on it.
int bound_socket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// send may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL turns
// a vanished client into an error instead of a signal that would end the test program.
void send_all(int fd, const std::string& data) {
    for (std::size_t sent = 0; sent < data.size();) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Each extra header must bring its own line end, as the blank line follows directly. A body of
// "{}" gives Content-Length 2.
ScriptedReply reply_with(int status, std::string body, std::string extra_headers) {
    ScriptedReply reply;
    reply.head = "HTTP/1.1 " + std::to_string(status) +
                 " Whatever\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: close\r\n" + extra_headers + "\r\n";
    reply.body = std::move(body);
    return reply;
}

int closed_port() {
    int port = 0;
    close(bound_socket(port));
    return port;
}

FakeRelay::FakeRelay(ScriptedReply reply) : reply_(std::move(reply)) {
    listener_ = bound_socket(port_);
    listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
}

// The join comes before the close, so the thread never polls a descriptor that is already gone.
FakeRelay::~FakeRelay() {
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::vector<ReceivedRequest> FakeRelay::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Sleeps in 5 ms steps to notice a stop; a span of zero returns at once.
bool FakeRelay::pause(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping_;
}

void FakeRelay::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        answer(fd);
        close(fd);
    }
}

void FakeRelay::answer(int fd) {
    std::string received;
    std::size_t head_end = std::string::npos;
    std::size_t body_length = 0;
    ReceivedRequest request;
    char buffer[4096];
    while (!stopping_) {
        // With the blank line at offset 100 and a body of 25 bytes, 129 bytes must have arrived.
        if (head_end != std::string::npos && received.size() >= head_end + 4 + body_length) break;
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 20) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        received.append(buffer, static_cast<std::size_t>(n));
        // Searches everything received so far, since the blank line may be split between two
        // reads.
        if (head_end == std::string::npos &&
            (head_end = received.find("\r\n\r\n")) != std::string::npos) {
            std::size_t line_end = received.find("\r\n");
            const std::string request_line = received.substr(0, line_end);
            request.method = request_line.substr(0, request_line.find(' '));
            request.target = request_line.substr(request_line.find(' ') + 1);
            // The target lies between the first and the last blank of the request line, without
            // the version.
            request.target = request.target.substr(0, request.target.rfind(' '));
            for (std::size_t at = line_end + 2; at < head_end; at = line_end + 2) {
                line_end = received.find("\r\n", at);
                const std::string line = received.substr(at, line_end - at);
                const std::size_t colon = line.find(':');
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers[lower(line.substr(0, colon))] = value;
            }
            if (auto length = request.headers.find("content-length");
                length != request.headers.end())
                body_length = std::stoul(length->second);
        }
    }
    if (head_end == std::string::npos) return;
    request.body = received.substr(head_end + 4, body_length);
    {
        // Recorded before any reply goes out, so a caller holding its answer finds its request
        // here.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    if (reply_.hang) {
        while (pause(std::chrono::milliseconds(50))) {
        }
        return;
    }
    if (!pause(reply_.head_delay)) return;
    send_all(fd, reply_.head);
    if (!pause(reply_.body_delay)) return;
    send_all(fd, reply_.body);
}

}  // namespace quillmark::assistant::testing
