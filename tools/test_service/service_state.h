#pragma once
// In-memory documents that endpoints keep between requests of one test.
// Each endpoint family uses its own top-level name; a reset empties all of them.
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

namespace verdane::test_service {

class ServiceState {
public:
    using Document = nlohmann::ordered_json;

    // Runs `change` on the document `name` (null when new) under the state lock.
    template <typename Change>
    auto update(const std::string& name, Change&& change) {
        std::lock_guard lock(mutex_);
        return change(root_[name]);
    }
    Document read(const std::string& name) const;
    void write(const std::string& name, Document document);
    void clear();

private:
    mutable std::mutex mutex_;
    Document root_ = Document::object();
};

}  // namespace verdane::test_service
