/*
 * Checks the text preparation, the rendering and the link handling of the markdown widgets. Most
 * rendering tests build a themed window with a body inside it, then look up a piece of text in the
 * resulting document and read the character format there. Preparation and unwrapping are checked
 * as plain string functions, where equal output means that nothing was rewritten. Link tests run a
 * modal dialog from a timer while the test itself waits in the event loop.
 */
#include "core/theme/app_adaptive_dialog.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_markdown_body.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Weight of the first character of `needle` in the rendered document.
int weightOf(const QTextDocument& doc, const QString& needle) {
    QTextCursor found = doc.find(needle);
    EXPECT_FALSE(found.isNull()) << needle.toStdString();
    // -1 is below every font weight, so a check for bold fails as well. A check for less than bold
    // would pass, and then only the EXPECT above reports the missing text.
    if (found.isNull()) return -1;
    QTextCursor at(found.document());
    // charFormat describes the character before the cursor, so the position after the first
    // character is the one that reads its format.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat().fontWeight();
}

// The window owns the body through the parent link, so both go together and `body` must not be
// deleted on its own.
struct Rendered {
    QWidget window;
    AppMarkdownBody* body;
    explicit Rendered(const QString& markdown, AppThemePreset preset = AppThemePreset::classicLight,
                      AppMarkdownBodyParams params = {}) {
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        // Overwrites any content already set in `params`; callers use that argument for the other
        // options only.
        params.content = markdown;
        body = new AppMarkdownBody(std::move(params), &window);
    }
    // The reference is good only as long as this object lives.
    const QTextDocument& doc() const { return *body->document(); }
};

// The closing asterisks follow a full-width comma and stand before a letter. Under the CommonMark
// rules such a run cannot close bold text, so the asterisks would stay visible.
TEST(AppMarkdownSyntaxTest, CjkBoldRunsRenderBoldWhereStandardRulesWouldNot) {
    Rendered cjk(QStringLiteral("前文**重点，**后文"));
    EXPECT_GE(weightOf(cjk.doc(), QStringLiteral("重点")), QFont::Bold);
    EXPECT_LT(weightOf(cjk.doc(), QStringLiteral("后文")), QFont::Bold);
    // Neither a zero-width space nor asterisks may be left in the text, since they would turn up
    // when it is copied or searched.
    EXPECT_FALSE(cjk.doc().toPlainText().contains(QChar(0x200B)));
    EXPECT_FALSE(cjk.doc().toPlainText().contains(QStringLiteral("**")));
    // Inner markdown keeps working inside the run.
    Rendered link(QStringLiteral("看**[链接](https://example.com)，**这里"));
    EXPECT_GE(weightOf(link.doc(), QStringLiteral("链接")), QFont::Bold);
}

TEST(AppMarkdownSyntaxTest, RunsTheCjkSyntaxMustNotTake) {
    const std::vector<QString> literal{
        QStringLiteral("前文***重点，**后文"),   // opened by three asterisks
        QStringLiteral("前文**重`点，**后文"),   // backtick inside
        QStringLiteral("前文**重\\点，**后文"),  // backslash inside
    };
    // Equal output proves that the preparation step left the run alone; how it is then rendered is
    // not checked here.
    for (const QString& text : literal) {
        EXPECT_EQ(appMarkdownPrepare(text), text) << text.toStdString();
    }
    // Without CJK the standard rules decide: left unchanged.
    EXPECT_EQ(appMarkdownPrepare(QStringLiteral("a **bold, **b")), QStringLiteral("a **bold, **b"));
    Rendered latin(QStringLiteral("plain **bold** text"));
    EXPECT_GE(weightOf(latin.doc(), QStringLiteral("bold")), QFont::Bold);
    // Inside code nothing is rewritten.
    EXPECT_EQ(appMarkdownPrepare(QStringLiteral("`**中文，**`")), QStringLiteral("`**中文，**`"));
    // Within the fence the run is directly followed by a letter, the very position that gets
    // special treatment in ordinary text.
    EXPECT_EQ(appMarkdownPrepare(QStringLiteral("```\n**中文，**x\n```")), QStringLiteral("```\n**中文，**x\n```"));
}

TEST(AppMarkdownSyntaxTest, LineBreakTagsInEveryFormBreakTheLine) {
    for (const QString& tag : {QStringLiteral("<br>"), QStringLiteral("<BR>"), QStringLiteral("<br/>"),
                               QStringLiteral("<br />"), QStringLiteral("<Br  />")}) {
        Rendered r(QStringLiteral("第一") + tag + QStringLiteral("第二"));
        // Only the first block is read: the tag has to become a line separator within one block,
        // and a new paragraph would leave just `第一` here.
        const QString block = r.doc().begin().text();
        EXPECT_EQ(block, QStringLiteral("第一") + QChar(QChar::LineSeparator) + QStringLiteral("第二"))
            << tag.toStdString();
    }
    // A single line break inside a paragraph is a line break.
    Rendered soft(QStringLiteral("one\ntwo"));
    // Separators are turned into `\n` before comparing. A renderer that joined the two lines with
    // a space would give `one two` and fail.
    EXPECT_EQ(soft.doc().toPlainText().replace(QChar(QChar::LineSeparator), QLatin1Char('\n')), QStringLiteral("one\ntwo"));
}

// The fence is dropped only if it encloses the entire text: with `more` after the closing line the
// input comes back unchanged, fence included.
TEST(AppMarkdownSourceTest, UnwrapsOnlyAWholeSingleMarkdownFence) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("```markdown\n# Title\ntext\n```"), QStringLiteral("# Title\ntext")},
        {QStringLiteral("  ```MD  \r\nbody\r\n```  \n"), QStringLiteral("body")},
        {QStringLiteral("```markdown\nbody\n```\nmore"), QStringLiteral("```markdown\nbody\n```\nmore")},
        {QStringLiteral("```markdown\n```js\nx\n```\n```"), QStringLiteral("```markdown\n```js\nx\n```\n```")},
        {QStringLiteral("```python\nx\n```"), QStringLiteral("```python\nx\n```")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(appMarkdownSource(input), expected) << input.toStdString();
    }
}

// Three sources of colour are compared: the renderer's own in classic light, the theme's scheme in
// the glass preset, and an explicit style sheet, which wins over the scheme in classic dark.
TEST(AppMarkdownStyleTest, ClassicLightKeepsBaseColoursOthersRecolour) {
    const QColor paragraph(0xFF, 0x33, 0x66);
    Rendered classic(QStringLiteral("# Head\n\n[link](https://a.b)"), AppThemePreset::classicLight);
    Rendered glass(QStringLiteral("# Head\n\n[link](https://a.b)"), AppThemePreset::liquidGlassDark,
                   {.styleSheet = std::nullopt});
    // Reads the text colour of the first character of `needle`, which has to occur in the
    // document. The second cursor starts without the selection that find returns.
    auto colourAt = [](const QTextDocument& doc, const QString& needle) {
        QTextCursor c = doc.find(needle);
        QTextCursor at(c.document());
        at.setPosition(c.selectionStart() + 1);
        return at.charFormat().foreground().color();
    };
    const auto& s = AppTheme::of(&glass.window)->scheme;
    EXPECT_EQ(colourAt(glass.doc(), QStringLiteral("Head")), s.onSurface);
    EXPECT_EQ(colourAt(glass.doc(), QStringLiteral("link")), s.primary);
    // Classic light: the renderer's own heading colour, nothing laid over it.
    QTextCursor head(classic.doc().find(QStringLiteral("Head")).document());
    head.setPosition(classic.doc().find(QStringLiteral("Head")).selectionStart() + 1);
    // Asks whether a brush is set at all, not which colour it has, because a brush that happened
    // to match would still be something laid over the heading.
    EXPECT_FALSE(head.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    Rendered tinted(QStringLiteral("# Head\n\n[link](https://a.b)"), AppThemePreset::classicDark,
                    {.styleSheet = appMarkdownStyleSheet(nullptr, paragraph)});
    // The sheet was built with a single colour, and heading and link must both take it.
    EXPECT_EQ(colourAt(tinted.doc(), QStringLiteral("Head")), paragraph);
    EXPECT_EQ(colourAt(tinted.doc(), QStringLiteral("link")), paragraph);
}

TEST(AppDocumentMarkdownTest, ImagesAreNeverLoadedAndShowTheExternalImageText) {
    QWidget window;
    window.setLocale(QLocale(QStringLiteral("zh_TW")));
    // Declared after its parent, the document is destroyed first and leaves the window's child
    // list. In the opposite order the window would delete an object that lives on the stack.
    AppDocumentMarkdown doc(QStringLiteral("before ![x](https://tracker.example/p.png) ![y](file:///etc/passwd) after"),
                            false, &window);
    const QString text = doc.document()->toPlainText();
    EXPECT_EQ(text.count(QStringLiteral("［外部圖片］")), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("tracker.example")));
    EXPECT_FALSE(doc.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
}

// has_value is enough here: the test asks whether an address counts as a web link, not what the
// resulting target looks like.
TEST(AppDocumentMarkdownTest, OnlyWebLinksWithAHostCount) {
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("https://example.com/a"), true}, {QStringLiteral("HTTP://example.com"), true},
        {QStringLiteral("mailto:a@b.c"), false},        {QStringLiteral("/relative/path"), false},
        {QStringLiteral("https://"), false},             {QStringLiteral(""), false},
        {QStringLiteral("javascript:alert(1)"), false},  {QStringLiteral("file:///etc/passwd"), false},
    };
    for (const auto& [address, web] : cases) {
        EXPECT_EQ(AppDocumentMarkdown::externalLinkTarget(address).has_value(), web) << address.toStdString();
    }
}

TEST(AppDocumentMarkdownTest, WebLinkOpensOnlyAfterConfirmation) {
    for (const char* answer : {"markdown-link-cancel", "markdown-link-open"}) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
        window.resize(800, 600);
        window.show();
        // On the heap, because the window deletes its children at the end of each round.
        auto* doc = new AppDocumentMarkdown(QStringLiteral("[site](https://example.com)"), false, &window);
        std::vector<QUrl> opened;
        doc->setUrlLauncher([&](const QUrl& url) { opened.push_back(url); });
        bool done = false;
        // The mail address must be dropped before any dialog is made; the second call then has to
        // be the one that opens it.
        doc->openLink(QStringLiteral("mailto:x@y.z")).then([] {});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // ignored without a dialog
        doc->openLink(QStringLiteral("https://example.com")).then([&] { done = true; });
        // Posted before the wait below, since that wait is what keeps the event loop running; the
        // click on the dialog has to happen inside it.
        QTimer::singleShot(0, [&] {
            QWidget* route = QApplication::activeModalWidget();
            ASSERT_NE(route, nullptr);
            QTest::mouseClick(route->findChild<QPushButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
        const bool confirmed = QString::fromLatin1(answer) == QStringLiteral("markdown-link-open");
        // Cancelling finishes the task too, so the number of launches is what tells the two
        // answers apart: 0 for cancel and 1 for open.
        EXPECT_EQ(opened.size(), confirmed ? 1u : 0u);
        if (confirmed) EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://example.com")));
    }
}

}  // namespace
}  // namespace verdane
