#include "features/messages/presentation/pages/inbox_row_ref.h"

#include <atomic>
#include <utility>

namespace verdane {

struct InboxRowRef::Block {
    std::atomic<std::size_t> references;
    std::vector<MessageInboxItem> rows;
    std::vector<Block*> links;  // one for each row, all to this block
};

std::vector<InboxRowRef> InboxRowRef::share(std::vector<MessageInboxItem> rows) {
    std::vector<InboxRowRef> references;
    if (rows.empty()) {
        return references;
    }
    const std::size_t count = rows.size();
    auto* block = new Block{.references{count}, .rows = std::move(rows), .links = {}};
    block->links.assign(count, block);
    references.reserve(count);
    for (Block* const& link : block->links) {
        references.push_back(InboxRowRef(&link));
    }
    return references;
}

InboxRowRef::InboxRowRef(const InboxRowRef& other) noexcept : link_(other.link_) {
    if (link_) {
        (*link_)->references.fetch_add(1, std::memory_order_relaxed);
    }
}

InboxRowRef& InboxRowRef::operator=(InboxRowRef other) noexcept {
    std::swap(link_, other.link_);
    return *this;
}

InboxRowRef::~InboxRowRef() {
    if (!link_) {
        return;
    }
    Block* block = *link_;  // read before the block goes: the link is in it
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete block;
    }
}

const MessageInboxItem& InboxRowRef::operator*() const {
    const Block* block = *link_;
    return block->rows[std::size_t(link_ - block->links.data())];
}

}  // namespace verdane
