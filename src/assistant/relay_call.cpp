/*
 * Sends one JSON request to the relay through libcurl and turns the outcome into either a JSON
 * value or a thrown Error. request_ai_plan checks the address and token, then runs a blocking
 * transfer whose callbacks share one Exchange: headers move its deadline, body bytes collect in
 * it, and the progress callback ends the transfer when time is up or a stop is requested. Without
 * a final head the failure counts as not reaching the relay. With one, the status, the bytes and
 * whether the transfer finished go to read_relay_answer, which judges the status before it parses
 * anything.
 */
#include "assistant/relay_call.hpp"

#include <string_view>
#include <utility>

#include "common/curl_handles.hpp"
#include "common/error.hpp"
#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace quillmark::assistant {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kReachPrefix = "Could not reach Quillmark AI: ";
constexpr std::string_view kReadPrefix = "Could not read Quillmark AI's answer: ";
constexpr std::string_view kBuilderError = "builder error";
constexpr std::string_view kSendError = "error sending request";
constexpr std::string_view kDecodeError = "error decoding response body";

// Being noreturn lets callers dereference or fall off the end after a failed check without a dummy
// return value.
[[noreturn]] void fail(std::string_view prefix, std::string_view description) {
    throw Error(std::string(prefix) + std::string(description));
}

std::string for_url(std::string_view kind, std::string_view address) {
    return std::string(kind) + " for url (" + std::string(address) + ")";
}

// The relay's full address, normalised; anything but an absolute http or https address is refused
// before a connection is made.
std::string relay_address(const std::string& base_url) {
    // backend_endpoint has already stripped trailing slashes from the base, so the join has a
    // single slash.
    const std::string address = base_url + "/ai/plan/assistant";
    const auto url = curl::parse_url(address);
    if (!url) fail(kReachPrefix, kBuilderError);
    if (url->scheme != "http" && url->scheme != "https")
        fail(kReachPrefix, for_url(kBuilderError, address));
    return url->normalised;
}

// A header value may hold tabs but no other control character (no header splitting).
bool has_control_character(std::string_view text) {
    // The bytes are read as unsigned because a signed char would make every non-ASCII byte
    // negative, hence below 0x20 and refused.
    for (const unsigned char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

// One exchange's progress: the relay has one time-out for its head and a fresh one for its body.
struct Exchange {
    // Borrowed from the curl::Easy in request_ai_plan; on_header needs it to ask for the status.
    CURL* handle;
    std::chrono::milliseconds timeout;
    // Covers connecting, sending and waiting for the head at first; on_header moves it once, for
    // the body.
    Clock::time_point deadline;
    std::stop_token stop;
    // Also decides after the transfer whether a failure is one of reaching the relay or of reading
    // its answer.
    bool head_done = false;
    std::string body;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    // libcurl hands over one whole header line per call, and a blank line closes a head. The
    // head_done test keeps a later blank line from extending the deadline again.
    if (!exchange.head_done && (line == "\r\n" || line == "\n")) {
        long status = 0;
        curl_easy_getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
        // Interim 1xx heads are followed by the real one.
        if (status >= 200) {
            exchange.head_done = true;
            // With a time-out of 40 s, a head that completes after 30 s gives the body until 70 s
            // after the start.
            exchange.deadline = Clock::now() + exchange.timeout;
        }
    }
    // Any other count would make libcurl end the transfer with a write error.
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    // The body can arrive in several pieces without a terminating null, so each is appended by its
    // length.
    static_cast<Exchange*>(user)->body.append(data, size * count);
    return size * count;
}

// Called by the transfer at least once a second, also while it waits: a non-zero answer ends it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& exchange = *static_cast<Exchange*>(user);
    // A 1 makes curl report an aborted transfer, so request_ai_plan sees a result other than
    // CURLE_OK.
    return Clock::now() > exchange.deadline || exchange.stop.stop_requested() ? 1 : 0;
}

}  // namespace

std::string status_with_reason(long status) {
    static constexpr std::pair<long, std::string_view> kReasons[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    // Stays in place when no table entry matches. The 2xx codes are not listed because
    // check_ai_reply returns those replies before it asks for a phrase.
    std::string_view reason = "<unknown status code>";
    for (const auto& [number, phrase] : kReasons)
        if (number == status) reason = phrase;
    return std::to_string(status) + " " + std::string(reason);
}

RelayReply check_ai_reply(RelayReply reply) {
    if (reply.status >= 200 && reply.status <= 299) return reply;
    // A partial body is dropped for a fixed sentence. A complete one is repaired first, so the
    // error text is valid UTF-8: status 503 with the body "busy" reads "AI request failed with 503
    // Service Unavailable: busy".
    const std::string body = reply.body_complete ? replace_invalid_utf8(reply.body)
                                                 : "OpenAI did not return an error body.";
    throw Error("AI request failed with " + status_with_reason(reply.status) + ": " + body);
}

nlohmann::json request_ai_plan(BackendEndpoint endpoint, const nlohmann::json& request,
                               std::chrono::milliseconds timeout, std::stop_token stop) {
    const curl::Easy curl = curl::new_easy();
    if (!curl) throw Error(std::string(kBuilderError));
    CURL* const handle = curl.get();

    const std::string address = relay_address(endpoint.base_url);
    // The message leaves out the token, so a malformed one is not shown on the page.
    if (endpoint.token && has_control_character(*endpoint.token)) fail(kReachPrefix, kBuilderError);

    curl::List headers;
    // "Expect:" sends the body at once instead of waiting for "100 Continue".
    if (!curl::append(headers, "Content-Type: application/json") ||
        !curl::append(headers, "Expect:") ||
        (endpoint.token && !curl::append(headers, "Authorization: Bearer " + *endpoint.token)))
        throw Error(std::string(kBuilderError));
    // Replacing invalid UTF-8 keeps dump from throwing the JSON library's own exception, which is
    // not a quillmark::Error.
    const std::string body = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    // The clock for the head starts here. The stop token moves into the exchange, so from here on
    // it must be read from there and not from the parameter.
    Exchange exchange{handle, timeout, Clock::now() + timeout, std::move(stop), false, {}};
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so the request and token go to no other address; a 3xx reply
    // then fails in check_ai_reply like any other unsuccessful status.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals, which matters because this runs on a thread other than the
    // main one.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps only the pointer, so body must outlive the transfer; the same holds for the
    // header list and the exchange.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // The token goes to the relay only, never into a proxy's CONNECT request.
    curl_easy_setopt(handle, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    // Progress calls are off by default, and without them nothing would check the deadline.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl::perform(handle, exchange.stop);

    // A time-out or stop before the head ends here too, as an error sending the request.
    if (!exchange.head_done) {
        if (result == CURLE_URL_MALFORMAT || result == CURLE_UNSUPPORTED_PROTOCOL)
            fail(kReachPrefix, for_url(kBuilderError, address));
        fail(kReachPrefix, for_url(kSendError, address));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A transfer that failed after the head is not thrown here but passed on as an incomplete
    // body, so an unsuccessful status still takes precedence.
    return read_relay_answer({status, std::move(exchange.body), result == CURLE_OK});
}

nlohmann::json read_relay_answer(RelayReply reply) {
    // The status comes first: a 500 whose body broke off is reported as a failed request, not as
    // an unreadable answer.
    reply = check_ai_reply(std::move(reply));
    if (!reply.body_complete) fail(kReadPrefix, kDecodeError);

    // The strict reader: it refuses a byte order mark and caps nesting, so an answer nested
    // thousands deep is refused instead of overflowing the stack.
    try {
        return read_json(reply.body);
    } catch (const JsonSyntaxError&) {
        // The parser's own details are dropped; a broken-off body and malformed JSON give the same
        // text.
        fail(kReadPrefix, kDecodeError);
    }
}

}  // namespace quillmark::assistant
