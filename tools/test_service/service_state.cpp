/*
 * Copies documents in and out under one lock and stamps each change with a rising version, from
 * which view() tells whether a derived value is stale.
 */
#include "service_state.h"

namespace verdane::test_service {

ServiceState::Document ServiceState::read(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = root_.find(name);
    return it == root_.end() ? Document() : *it;
}

void ServiceState::write(const std::string& name, Document document) {
    std::lock_guard lock(mutex_);
    versions_[name] = ++lastVersion_;
    root_[name] = std::move(document);
}

void ServiceState::clear() {
    std::lock_guard lock(mutex_);
    root_ = Document::object();
    versions_.clear();
    derived_.clear();
    // Counts on instead of restarting at 0, so a saver notices the reset.
    ++lastVersion_;
}

std::pair<ServiceState::Document, std::uint64_t> ServiceState::snapshot() const {
    std::lock_guard lock(mutex_);
    return {root_, lastVersion_};
}

void ServiceState::restore(Document root) {
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
    versions_.clear();
    // Derived values may point into the replaced documents, so they go with them.
    derived_.clear();
    ++lastVersion_;
    for (const auto& [name, document] : root_.items()) {
        versions_[name] = lastVersion_;
    }
}

}  // namespace verdane::test_service
