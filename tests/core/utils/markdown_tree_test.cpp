/*
 * Parses Markdown, prints the resulting tree as one line of text and compares that with the
 * expected line. shape() walks the tree depth first and names each node through kindName(), so a
 * case needs only a source and a string, and a mismatch shows both trees in full. A separate test
 * sorts node kinds by whether their children go on lines of their own.
 */
#include "core/utils/markdown_tree.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// There is no default case, so a compiler that warns about unhandled enum values can point at a
// kind added without a name here. Such a kind prints as "?", which also keeps the function from
// running off its end.
QString kindName(MarkdownNodeKind kind) {
    switch (kind) {
        case MarkdownNodeKind::Document: return QStringLiteral("doc");
        case MarkdownNodeKind::Paragraph: return QStringLiteral("p");
        case MarkdownNodeKind::Heading: return QStringLiteral("h");
        case MarkdownNodeKind::Quote: return QStringLiteral("quote");
        case MarkdownNodeKind::BulletList: return QStringLiteral("ul");
        case MarkdownNodeKind::OrderedList: return QStringLiteral("ol");
        case MarkdownNodeKind::ListItem: return QStringLiteral("li");
        case MarkdownNodeKind::Rule: return QStringLiteral("hr");
        case MarkdownNodeKind::CodeBlock: return QStringLiteral("pre");
        case MarkdownNodeKind::HtmlBlock: return QStringLiteral("html");
        case MarkdownNodeKind::Table: return QStringLiteral("table");
        case MarkdownNodeKind::TableHead: return QStringLiteral("thead");
        case MarkdownNodeKind::TableBody: return QStringLiteral("tbody");
        case MarkdownNodeKind::TableRow: return QStringLiteral("tr");
        case MarkdownNodeKind::HeaderCell: return QStringLiteral("th");
        case MarkdownNodeKind::Cell: return QStringLiteral("td");
        case MarkdownNodeKind::Emphasis: return QStringLiteral("em");
        case MarkdownNodeKind::Strong: return QStringLiteral("strong");
        case MarkdownNodeKind::Strikethrough: return QStringLiteral("del");
        case MarkdownNodeKind::Link: return QStringLiteral("a");
        case MarkdownNodeKind::Image: return QStringLiteral("img");
        case MarkdownNodeKind::Code: return QStringLiteral("code");
        case MarkdownNodeKind::Text: return QStringLiteral("text");
        case MarkdownNodeKind::Entity: return QStringLiteral("entity");
        case MarkdownNodeKind::NullChar: return QStringLiteral("null");
        case MarkdownNodeKind::CodeText: return QStringLiteral("codetext");
        case MarkdownNodeKind::HtmlText: return QStringLiteral("htmltext");
        case MarkdownNodeKind::LineBreak: return QStringLiteral("br");
        case MarkdownNodeKind::SoftBreak: return QStringLiteral("softbr");
    }
    return QStringLiteral("?");
}

// A node as "kind[details]:text(children)", children separated by spaces.
QString shape(const MarkdownNode& node) {
    // Only the kind, the details below, the text and the children are printed. Other data does not
    // take part in the comparison: the link and image cases check their texts but not their
    // addresses.
    QString out = kindName(node.kind);
    // A node gets one detail at most, and the kind decides before the task flag does: a heading
    // gives "h3", an ordered list that starts at 3 gives "ol@3", a finished task gives "li[x]".
    if (node.kind == MarkdownNodeKind::Heading) {
        out += QString::number(node.level);
    } else if (node.kind == MarkdownNodeKind::OrderedList) {
        out += QStringLiteral("@%1").arg(node.start);
    } else if (node.task) {
        out += node.checked ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    }
    if (!node.text.isEmpty()) {
        // replace() changes its string in place, so it works on a copy of the const node's text. A
        // line end is written as a backslash and an n, which keeps the whole tree on one line.
        out += QLatin1Char(':') + QString(node.text).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    }
    // A node without children gets no parentheses, so empty input prints as plain "doc".
    if (!node.children.empty()) {
        QStringList children;
        for (const MarkdownNode& child : node.children) {
            // Recurses once for each level of nesting, and children keep their order in the
            // source.
            children << shape(child);
        }
        out += QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

TEST(MarkdownTree, GithubMarkdownBecomesOneTreeOfBlocksSpansAndTexts) {
    struct Case {
        const char* name;
        // Blanks and empty lines matter in these sources. Two spaces before a line end turn the
        // soft break into a hard one, and the empty line before "---" keeps it a rule: right under
        // "a" it would make a heading.
        QString markdown;
        // Compared character for character, spaces included. Texts are not quoted, so a text of
        // one space followed by the separator shows as two spaces after "text:".
        QString tree;
    };
    // Some shapes to know before adding a case: items of these tight lists hold their texts
    // directly, while a quote wraps its text in a paragraph. A nested list sits inside the item,
    // next to that item's text. The fenced block with the lines "x = 1" and "y" gives four code
    // texts, as each line end is a node of its own. The table's dashed line leaves no node, but
    // its head and body each wrap their rows.
    const std::vector<Case> cases{
        {"nothing", QString(), QStringLiteral("doc")},
        {"headings keep their level", QStringLiteral("# One\n\n### Three"),
         QStringLiteral("doc(h1(text:One) h3(text:Three))")},
        {"a paragraph over two lines", QStringLiteral("a\nb"), QStringLiteral("doc(p(text:a softbr text:b))")},
        {"a hard line break", QStringLiteral("a  \nb"), QStringLiteral("doc(p(text:a br text:b))")},
        {"emphasis, strong and struck through", QStringLiteral("*a* **b** ~~c~~"),
         QStringLiteral("doc(p(em(text:a) text:  strong(text:b) text:  del(text:c)))")},
        {"a bullet list", QStringLiteral("- one\n- two"), QStringLiteral("doc(ul(li(text:one) li(text:two)))")},
        {"an ordered list keeps its first number", QStringLiteral("3. three\n4. four"),
         QStringLiteral("doc(ol@3(li(text:three) li(text:four)))")},
        {"task items", QStringLiteral("- [ ] open\n- [x] done"),
         QStringLiteral("doc(ul(li[ ](text:open) li[x](text:done)))")},
        {"a nested list", QStringLiteral("- a\n  - b"), QStringLiteral("doc(ul(li(text:a ul(li(text:b)))))")},
        {"a quote holds blocks", QStringLiteral("> said"), QStringLiteral("doc(quote(p(text:said)))")},
        {"inline code", QStringLiteral("run `ls -l` now"),
         QStringLiteral("doc(p(text:run  code(codetext:ls -l) text: now))")},
        {"a fenced code block, its lines and line ends apart", QStringLiteral("```\nx = 1\ny\n```"),
         QStringLiteral("doc(pre(codetext:x = 1 codetext:\\n codetext:y codetext:\\n))")},
        {"a link and an image", QStringLiteral("[site](https://e.com) ![alt](x.png)"),
         QStringLiteral("doc(p(a(text:site) text:  img(text:alt)))")},
        {"a bare address links itself", QStringLiteral("see https://e.com"),
         QStringLiteral("doc(p(text:see  a(text:https://e.com)))")},
        {"a table", QStringLiteral("| A | B |\n|---|---|\n| 1 | 2 |"),
         QStringLiteral("doc(table(thead(tr(th(text:A) th(text:B))) tbody(tr(td(text:1) td(text:2)))))")},
        {"a rule", QStringLiteral("a\n\n---"), QStringLiteral("doc(p(text:a) hr)")},
        {"entities stay as written", QStringLiteral("a &amp; b"),
         QStringLiteral("doc(p(text:a  entity:&amp; text: b))")},
        {"inline and block HTML", QStringLiteral("a <b>c</b>\n\n<div>\nd\n</div>"),
         QStringLiteral("doc(p(text:a  htmltext:<b> text:c htmltext:</b>) html(htmltext:<div> htmltext:\\n "
                        "htmltext:d htmltext:\\n htmltext:</div> htmltext:\\n))")},
        {"a null character", QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("doc(p(text:a null text:b))")},
        {"text outside the ASCII range", QString::fromUtf8("这是**重点**"),
         QString::fromUtf8("doc(p(text:这是 strong(text:重点)))")},
    };
    for (const Case& c : cases) {
        // Converted to std::string so that GoogleTest prints the trees as readable text. EXPECT
        // lets the remaining cases run after a mismatch.
        EXPECT_EQ(shape(markdownTree(c.markdown)).toStdString(), c.tree.toStdString()) << c.name;
    }
}

TEST(MarkdownTree, ListsTablesAndQuotesPutTheirChildrenOnLinesOfTheirOwn) {
    // The table's head and body are here but its row is below: rows go on separate lines, while
    // the cells of one row stay together. In the same way a list separates its items, but an item
    // does not separate its own children.
    for (const MarkdownNodeKind kind :
         {MarkdownNodeKind::BulletList, MarkdownNodeKind::OrderedList, MarkdownNodeKind::Table,
          MarkdownNodeKind::TableHead, MarkdownNodeKind::TableBody, MarkdownNodeKind::Quote}) {
        EXPECT_TRUE(markdownChildrenOnOwnLines(kind)) << kindName(kind).toStdString();
    }
    // Document is in this group although it holds blocks. Kinds in neither list, such as Heading
    // or CodeBlock, are not pinned down by this test.
    for (const MarkdownNodeKind kind : {MarkdownNodeKind::Document, MarkdownNodeKind::Paragraph,
                                        MarkdownNodeKind::TableRow, MarkdownNodeKind::ListItem,
                                        MarkdownNodeKind::Strong, MarkdownNodeKind::Text}) {
        EXPECT_FALSE(markdownChildrenOnOwnLines(kind)) << kindName(kind).toStdString();
    }
}

}  // namespace
}  // namespace verdane
