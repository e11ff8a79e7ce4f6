// The POST itself, through libcurl where the build found it.
#include "host/keep/board_link.hpp"

#ifdef FORMATION_BOARD_CLIENT
#include <curl/curl.h>
#endif

namespace host {

#ifdef FORMATION_BOARD_CLIENT

namespace {

constexpr size_t ANSWER_CAP_BYTES = 64 * 1024;  // a board's answer is a line of JSON

size_t take_answer(char* data, size_t size, size_t count, void* to) {
    auto& answer = *static_cast<std::string*>(to);
    const size_t bytes = size * count;
    if (answer.size() + bytes > ANSWER_CAP_BYTES) return 0;  // stops the transfer
    answer.append(data, bytes);
    return bytes;
}

// libcurl's global set-up, once, before any thread uses it.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

bool board_client_built() {
    return true;
}

BoardReply post_recording(const std::string& board, const std::string& recording,
                          std::optional<int> game, long timeout_s) {
    std::string error;
    if (!check_board_url(board, error)) return {false, error};
    static CurlGlobal global;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return {false, "cannot start a transfer to the board"};
    const std::string url = submit_url(board, game);
    std::string answer;
    char curl_error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    headers = curl_slist_append(headers, "Expect:");  // no wait for a 100 Continue
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the two schemes the URL check allows, and never a redirect elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // from a thread: no SIGALRM for time-outs
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, recording.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(recording.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "formation/" FORMATION_VERSION);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_answer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curl_error);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
    const CURLcode done = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (done != CURLE_OK)
        return {false, "the board at " + board + " could not be reached: " +
                           (curl_error[0] != '\0' ? curl_error : curl_easy_strerror(done))};
    return board_reply(status, answer);
}

#else

bool board_client_built() {
    return false;
}

BoardReply post_recording(const std::string&, const std::string&, std::optional<int>, long) {
    return {false, "this build has no score board client: libcurl was not found when it was built"};
}

#endif

}  // namespace host
