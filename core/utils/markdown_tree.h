#pragma once
// GitHub-flavoured markdown parsed once into a tree of nodes, so that every
// reader that renders markdown its own way (an excerpt, speech, a poster)
// walks the same structure instead of driving the parser itself.
#include <QString>

#include <vector>

namespace verdane {

enum class MarkdownNodeKind {
    Document,
    // blocks
    Paragraph,
    Heading,
    Quote,
    BulletList,
    OrderedList,
    ListItem,
    Rule,
    CodeBlock,
    HtmlBlock,
    Table,
    TableHead,
    TableBody,
    TableRow,
    HeaderCell,
    Cell,
    // spans
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,  // its children are the alternative text
    Code,
    // leaves
    Text,
    Entity,    // as written ("&amp;", "&#38;"): each reader decodes what it knows
    NullChar,  // a U+0000 of the source
    CodeText,  // the text of a code span or a code block, as written
    HtmlText,  // inline or block HTML, as written
    LineBreak,
    SoftBreak,
};

struct MarkdownNode {
    MarkdownNodeKind kind = MarkdownNodeKind::Document;
    QString text;          // leaves but breaks and NullChar: the text the parser hands over
    int level = 0;         // Heading: 1 to 6
    int start = 1;         // OrderedList: the number of its first item
    bool task = false;     // ListItem: a task-list item
    bool checked = false;  // ListItem: its box is ticked
    std::vector<MarkdownNode> children;
};

// The document node of `markdown`, its blocks as children; adjacent pieces of
// text are kept as the parser hands them over.
MarkdownNode markdownTree(const QString& markdown);

// Lists, tables, their heads and bodies, and quotes: the nodes whose children
// a plain rendering puts on lines of their own.
bool markdownChildrenOnOwnLines(MarkdownNodeKind kind);

}  // namespace verdane
