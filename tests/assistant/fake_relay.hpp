#pragma once
// A loopback HTTP/1.1 server that plays one scripted reply to every request and records what
// arrived.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillmark::assistant::testing {

struct ScriptedReply {
    std::string head;  // status line and headers, ending in the blank line
    std::string body;
    std::chrono::milliseconds head_delay{0};
    std::chrono::milliseconds body_delay{0};
    bool hang = false;  // keep the connection open and never answer
};

// A complete reply with the right Content-Length.
ScriptedReply reply_with(int status, std::string body, std::string extra_headers = "");

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class FakeRelay {
  public:
    explicit FakeRelay(ScriptedReply reply);
    ~FakeRelay();
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<ReceivedRequest> requests();
    int connections() const { return connections_; }

  private:
    void serve();
    void answer(int fd);
    bool pause(std::chrono::milliseconds span);  // false when the relay is stopping

    ScriptedReply reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace quillmark::assistant::testing
