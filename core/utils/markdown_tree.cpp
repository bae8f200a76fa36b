/*
 * Turns markdown into a tree of nodes by running the md4c parser with callbacks that all feed one
 * builder. Entering a block or span adds a node under the innermost open one and makes it the
 * innermost; text adds a leaf there; leaving closes the node again. The parser reports starts and
 * ends properly nested, so a stack of pointers is all the builder needs. The document block is
 * skipped on entry and exit, because the builder's root already stands for it.
 */
#include "core/utils/markdown_tree.h"

#include <md4c.h>

#include <utility>

namespace verdane {
namespace {

// The open nodes, innermost last. Only the innermost node gains children
// while it is open, so the pointers to its ancestors stay valid.
class MarkdownTreeBuilder {
public:
    // The stack starts with a pointer into the builder itself, so a copied or moved builder would
    // still point at the old object's root.
    MarkdownTreeBuilder() : open_{&root_} {}

    MarkdownNode& root() { return root_; }
    // The returned reference holds until the same parent gains another child, since its vector may
    // then move the elements. Set extra fields right away, as enterBlock does.
    MarkdownNode& open(MarkdownNodeKind kind) {
        MarkdownNode& node = add(kind);
        open_.push_back(&node);
        return node;
    }
    void close() {
        // The root stays on the stack even after a surplus close, because add() needs an innermost
        // node.
        if (open_.size() > 1) {
            open_.pop_back();
        }
    }
    MarkdownNode& add(MarkdownNodeKind kind, QString text = {}) {
        MarkdownNode& node = open_.back()->children.emplace_back();
        node.kind = kind;
        node.text = std::move(text);
        return node;
    }

private:
    MarkdownNode root_;
    std::vector<MarkdownNode*> open_;
};

MarkdownNodeKind blockKind(MD_BLOCKTYPE type) {
    switch (type) {
        case MD_BLOCK_QUOTE:
            return MarkdownNodeKind::Quote;
        case MD_BLOCK_UL:
            return MarkdownNodeKind::BulletList;
        case MD_BLOCK_OL:
            return MarkdownNodeKind::OrderedList;
        case MD_BLOCK_LI:
            return MarkdownNodeKind::ListItem;
        case MD_BLOCK_HR:
            return MarkdownNodeKind::Rule;
        case MD_BLOCK_H:
            return MarkdownNodeKind::Heading;
        case MD_BLOCK_CODE:
            return MarkdownNodeKind::CodeBlock;
        case MD_BLOCK_HTML:
            return MarkdownNodeKind::HtmlBlock;
        case MD_BLOCK_TABLE:
            return MarkdownNodeKind::Table;
        case MD_BLOCK_THEAD:
            return MarkdownNodeKind::TableHead;
        case MD_BLOCK_TBODY:
            return MarkdownNodeKind::TableBody;
        case MD_BLOCK_TR:
            return MarkdownNodeKind::TableRow;
        case MD_BLOCK_TH:
            return MarkdownNodeKind::HeaderCell;
        case MD_BLOCK_TD:
            return MarkdownNodeKind::Cell;
        // Takes in MD_BLOCK_P. The document block does not get here, as enterBlock returns before
        // asking.
        default:
            return MarkdownNodeKind::Paragraph;
    }
}

// The spans of the GitHub dialect; the parser makes no others with its flags.
MarkdownNodeKind spanKind(MD_SPANTYPE type) {
    switch (type) {
        case MD_SPAN_STRONG:
            return MarkdownNodeKind::Strong;
        case MD_SPAN_DEL:
            return MarkdownNodeKind::Strikethrough;
        case MD_SPAN_A:
            return MarkdownNodeKind::Link;
        case MD_SPAN_IMG:
            return MarkdownNodeKind::Image;
        case MD_SPAN_CODE:
            return MarkdownNodeKind::Code;
        default:
            return MarkdownNodeKind::Emphasis;
    }
}

MarkdownNodeKind textKind(MD_TEXTTYPE type) {
    switch (type) {
        case MD_TEXT_NULLCHAR:
            return MarkdownNodeKind::NullChar;
        case MD_TEXT_BR:
            return MarkdownNodeKind::LineBreak;
        case MD_TEXT_SOFTBR:
            return MarkdownNodeKind::SoftBreak;
        case MD_TEXT_ENTITY:
            return MarkdownNodeKind::Entity;
        case MD_TEXT_CODE:
            return MarkdownNodeKind::CodeText;
        case MD_TEXT_HTML:
            return MarkdownNodeKind::HtmlText;
        default:
            return MarkdownNodeKind::Text;
    }
}

// Returning 0 tells md4c to go on; any other value would abort the parse.
int enterBlock(MD_BLOCKTYPE type, void* detail, void* data) {
    if (type == MD_BLOCK_DOC) {
        return 0;
    }
    MarkdownNode& node = static_cast<MarkdownTreeBuilder*>(data)->open(blockKind(type));
    // The type behind `detail` depends on the block type, so each cast is valid only in its own
    // branch.
    if (type == MD_BLOCK_H) {
        node.level = int(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
    } else if (type == MD_BLOCK_OL) {
        node.start = int(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start);
    } else if (type == MD_BLOCK_LI) {
        const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        node.task = item->is_task != 0;
        // The mark has meaning only for task items: "- [x]" sets both flags, "- [ ]" sets only
        // `task`.
        node.checked = item->is_task && (item->task_mark == 'x' || item->task_mark == 'X');
    }
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void*, void* data) {
    // Has to mirror enterBlock: the document opened no node, so there is none to close.
    if (type != MD_BLOCK_DOC) {
        static_cast<MarkdownTreeBuilder*>(data)->close();
    }
    return 0;
}

}  // namespace

MarkdownNode markdownTree(const QString& markdown) {
    MarkdownTreeBuilder builder;
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = [](MD_SPANTYPE type, void*, void* data) {
        static_cast<MarkdownTreeBuilder*>(data)->open(spanKind(type));
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void* data) {
        static_cast<MarkdownTreeBuilder*>(data)->close();
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
        const MarkdownNodeKind kind = textKind(type);
        // For these the kind says everything, so whatever text the parser passes is dropped.
        const bool bare = kind == MarkdownNodeKind::LineBreak || kind == MarkdownNodeKind::SoftBreak ||
                          kind == MarkdownNodeKind::NullChar;
        // The parser's text is not null-terminated; its length must come from `size`.
        static_cast<MarkdownTreeBuilder*>(data)->add(kind, bare ? QString() : QString::fromUtf8(text, qsizetype(size)));
        return 0;
    };
    // Kept in a named variable because the parser reads straight from this buffer, and the
    // callbacks get their text while md_parse runs.
    const QByteArray utf8 = markdown.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder);
    // root() gives a reference to a member, so without the move the whole tree would be copied.
    return std::move(builder.root());
}

bool markdownChildrenOnOwnLines(MarkdownNodeKind kind) {
    switch (kind) {
        case MarkdownNodeKind::BulletList:
        case MarkdownNodeKind::OrderedList:
        case MarkdownNodeKind::Table:
        case MarkdownNodeKind::TableHead:
        case MarkdownNodeKind::TableBody:
        case MarkdownNodeKind::Quote:
            return true;
        // Table rows and list items land here: a row's cells, for example, are not split over
        // lines.
        default:
            return false;
    }
}

}  // namespace verdane
