#include "host/board/store.hpp"

#include <chrono>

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

}  // namespace host::board
