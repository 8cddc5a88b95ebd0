/*
 * Runs one blocking transfer on the calling thread, with libcurl calling back into this code from
 * inside curl_easy_perform. The callbacks share a Transfer on the caller's stack, which gathers
 * the whole body in memory and reports progress, while the progress callback polls the stop token.
 * Once the transfer has ended, its outcome is sorted, a stop first, then the status, then other
 * failures.
 */
#include "shell/updater/https_fetch.hpp"

#include "common/curl_handles.hpp"
#include "common/error.hpp"

namespace quillmark::shell::updater {
namespace {

struct Transfer {
    CURL* handle;
    const FetchProgress& progress;
    bool started = false;
    std::string body;

    // Reached from each chunk and once more after the transfer, so the flag keeps on_start to a
    // single call. libcurl gives -1 for an unknown length, which becomes nullopt; an announced 0
    // stays 0.
    void start() {
        if (started) return;
        started = true;
        if (!progress.on_start) return;
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        progress.on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.start();
    transfer.body.append(data, size * count);
    if (transfer.progress.on_chunk) transfer.progress.on_chunk(size * count);
    // Any other count would make libcurl fail the transfer with a write error.
    return size * count;
}

// Called by the transfer at least once a second, also while it waits: a non-zero answer ends it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

}  // namespace

std::string https_get(const std::string& url, std::string_view what,
                      const std::optional<std::filesystem::path>& ca_file,
                      const FetchProgress& progress, std::stop_token stop) {
    const std::string prefix = std::string(what) + ": ";
    const curl::Easy curl = curl::new_easy();
    if (!curl) throw Error(prefix + "the HTTP client could not be created.");
    CURL* const handle = curl.get();
    Transfer transfer{handle, progress, false, {}};
    char error_text[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A status of 400 or more fails the transfer, so the body of an error page does not reach
    // on_chunk.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled server is given up after a minute without a byte.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file->c_str());
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
    // Progress callbacks are off by default; without this a stop request would go unnoticed.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested())
        throw Error(prefix + "the transfer was stopped.");
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // The second test catches what CURLOPT_FAILONERROR lets through, such as a 304 that ends with
    // CURLE_OK.
    if (result == CURLE_HTTP_RETURNED_ERROR ||
        (result == CURLE_OK && (status < 200 || status > 299)))
        throw Error(prefix + "the server answered with status " + std::to_string(status) + ".");
    // The buffer starts zeroed, so an empty one means libcurl left no details.
    if (result != CURLE_OK)
        throw Error(prefix + (error_text[0] != '\0' ? error_text : curl_easy_strerror(result)));
    transfer.start();  // an empty body still starts and ends
    return std::move(transfer.body);
}

}  // namespace quillmark::shell::updater
