#pragma once
// Owners for libcurl's handles and the library's one-time set-up, shared by the network clients.
// Header-only: only the targets that use it link libcurl.
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace quillmark::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// A fresh transfer handle, or null when libcurl cannot make one.
inline Easy new_easy() {
    // The global set-up must not race; a failed one shows up as curl_easy_init failing.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    return Easy(curl_easy_init());
}

// Runs the transfer set up on `handle` to its end, as curl_easy_perform does, but one whose `stop`
// is requested ends at once, with CURLE_ABORTED_BY_CALLBACK: curl_easy_perform would look at it
// only at its next progress call, up to a second later, while the program's end waits for it.
inline CURLcode perform(CURL* handle, const std::stop_token& stop) {
    const Multi multi(curl_multi_init());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    {
        // Wakes the wait below from the thread that asks to stop; ended before the handle goes.
        const std::stop_callback wake(stop,
                                      [waiting = multi.get()] { curl_multi_wakeup(waiting); });
        int running = 1;
        while (!stop.stop_requested()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
                result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                            : CURLE_FAILED_INIT;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

// Appends one line; false (and the list unchanged) when memory runs out.
inline bool append(List& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// An absolute address taken apart by libcurl's parser.
struct ParsedUrl {
    std::string normalised;
    std::string scheme;  // lower case
};

// None when `address` is no absolute URL; blanks in it are escaped.
inline std::optional<ParsedUrl> parse_url(const std::string& address) {
    const Url url(curl_url());
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, address.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which) {
        char* raw = nullptr;
        if (curl_url_get(url.get(), which, &raw, 0) != CURLUE_OK) return std::string();
        const std::unique_ptr<char, TextDeleter> text(raw);
        return text ? std::string(text.get()) : std::string();
    };
    ParsedUrl parsed{part(CURLUPART_URL), part(CURLUPART_SCHEME)};
    if (parsed.normalised.empty()) parsed.normalised = address;
    return parsed;
}

}  // namespace quillmark::curl
