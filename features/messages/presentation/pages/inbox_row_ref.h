#pragma once
// A list entry's hold on one inbox row. One listing moves all its rows into
// one shared block and each entry holds a pointer-sized reference into it, so
// listing the inbox allocates once instead of once a row: std::any keeps a
// value of a pointer's size in place but boxes anything larger.
#include "features/messages/domain/message_inbox.h"

#include <vector>

namespace verdane {

struct PagedListEntry;

class InboxRowRef {
public:
    // An entry for each of `rows`, in their order, keyed by the row's id and holding a reference to it.
    static std::vector<PagedListEntry> entries(std::vector<MessageInboxItem> rows);

    InboxRowRef(const InboxRowRef& other) noexcept;
    InboxRowRef(InboxRowRef&& other) noexcept : link_(other.link_) { other.link_ = nullptr; }
    InboxRowRef& operator=(InboxRowRef other) noexcept;
    ~InboxRowRef();

    const MessageInboxItem& operator*() const;
    const MessageInboxItem* operator->() const { return &**this; }

private:
    struct Block;
    // Each row of a block has a link back to it; a reference points at its row's link.
    explicit InboxRowRef(Block* const* link) : link_(link) {}

    Block* const* link_ = nullptr;
};

}  // namespace verdane
