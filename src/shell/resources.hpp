#pragma once
// Native objects the page holds by number (resource ids); closed by "resources.close".
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace quillmark::shell {

class ResourceTable {
  public:
    std::int64_t add(std::shared_ptr<void> resource) {
        std::lock_guard lock(mutex_);
        const std::int64_t rid = next_++;
        table_.emplace(rid, std::move(resource));
        return rid;
    }
    template <class T>
    std::shared_ptr<T> get(std::int64_t rid) const {
        std::lock_guard lock(mutex_);
        auto it = table_.find(rid);
        return it == table_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    bool close(std::int64_t rid) {
        std::lock_guard lock(mutex_);
        return table_.erase(rid) > 0;
    }
    // A new page owns none of the old page's resources.
    void clear() {
        std::lock_guard lock(mutex_);
        table_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, std::shared_ptr<void>> table_;
    std::int64_t next_ = 1;
};

}  // namespace quillmark::shell
