#include "host/board/store.hpp"

#include <chrono>
#include <cstdio>

namespace host::board {

std::unique_ptr<Store> open_store(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) throw StoreError("--db sqlite:PATH needs a PATH");
        return open_sqlite_store(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return open_postgres_store(url);
    throw StoreError("--db takes sqlite:PATH or postgresql://..., not \"" + url + "\"");
}

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string copy_key(std::string_view recording, int game) {
    // FNV-1a, 64 bits: it only has to tell a resent copy; a copy made to differ by a byte is a
    // new submission, and counts against its sender's rate like any other.
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : recording) hash = (hash ^ c) * 0x100000001b3u;
    char text[40];
    std::snprintf(text, sizeof text, "%016llx/%d", static_cast<unsigned long long>(hash), game);
    return text;
}

}  // namespace host::board
