/*
 * Lets list entries share their rows through one counted block that goes with its last reference.
 * A reference holds just the address of its row's link: the link's value gives the block, and its
 * position gives the row.
 */
#include "features/messages/presentation/pages/inbox_row_ref.h"

#include "core/widgets/paged_list/paged_list_model.h"

#include <atomic>
#include <utility>

namespace verdane {

struct InboxRowRef::Block {
    std::atomic<std::size_t> references;
    std::vector<MessageInboxItem> rows;
    std::vector<Block*> links;  // one for each row, all to this block
};

std::vector<PagedListEntry> InboxRowRef::entries(std::vector<MessageInboxItem> rows) {
    std::vector<PagedListEntry> entries;
    if (rows.empty()) {
        return entries;
    }
    const std::size_t count = rows.size();
    // The count starts at the number of rows because the private constructor used below does not
    // add to it.
    auto* block = new Block{.references{count}, .rows = std::move(rows), .links = {}};
    // From here on links must not be resized: the references point into it.
    block->links.assign(count, block);
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries.emplace_back(block->rows[i].id).item.emplace<InboxRowRef>(InboxRowRef(&block->links[i]));
    }
    return entries;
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
    // A link two places after links.data() gives rows[2].
    return block->rows[std::size_t(link_ - block->links.data())];
}

}  // namespace verdane
