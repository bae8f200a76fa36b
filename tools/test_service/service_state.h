#pragma once
// In-memory documents that endpoints keep between requests of one test.
// Each endpoint family uses its own top-level name; a reset empties all of them.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace verdane::test_service {

class ServiceState {
public:
    using Document = nlohmann::ordered_json;

    // Runs `change` on the document `name` (null when new) under the state lock.
    template <typename Change>
    auto update(const std::string& name, Change&& change) {
        std::lock_guard lock(mutex_);
        versions_[name] = ++lastVersion_;
        return change(root_[name]);
    }
    // Runs `look(document, derived)` under the state lock, without a copy of
    // the document (null when absent). `derived` is a value of type T kept
    // under `slot` while the document stays as it is (default made again once
    // it changed), for what endpoints work out of it: an order, an index.
    // It may point into the document.
    template <typename T, typename Look>
    auto view(const std::string& name, const std::string& slot, Look&& look) {
        std::lock_guard lock(mutex_);
        static const Document absent;
        const auto found = root_.find(name);
        const Document& document = found == root_.end() ? absent : *found;
        const auto version = versions_.find(name);
        const std::uint64_t current = version == versions_.end() ? 0 : version->second;
        Derived& kept = derived_[name + '\n' + slot];
        if (!kept.value || kept.version != current) {
            kept = {current, std::make_shared<T>()};
        }
        return look(document, *static_cast<T*>(kept.value.get()));
    }
    Document read(const std::string& name) const;
    void write(const std::string& name, Document document);
    void clear();

    // Every document at once, with the version it has (which grows with every
    // update, write and clear), for a state directory to save.
    std::pair<Document, std::uint64_t> snapshot() const;
    // Replaces every document with those of `root`, an object saved by snapshot().
    void restore(Document root);

private:
    struct Derived {
        std::uint64_t version = 0;
        std::shared_ptr<void> value;
    };

    mutable std::mutex mutex_;
    Document root_ = Document::object();
    // The version of each document written since it was last absent; absent ones are 0.
    std::map<std::string, std::uint64_t> versions_;
    std::uint64_t lastVersion_ = 0;
    std::map<std::string, Derived> derived_;
};

}  // namespace verdane::test_service
