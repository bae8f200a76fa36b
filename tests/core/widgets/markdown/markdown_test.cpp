/*
 * Checks how markdown text is unwrapped, rendered and made clickable, with real widgets and
 * simulated mouse clicks. Tests that click share one helper that turns rendered text into a
 * viewport position, so the window must be laid out and exposed before it runs. In a plain body
 * the click ends in a callback. In a document body it leads to a modal dialog, and only its
 * confirming button passes the address on to the launcher, which here just collects addresses in a
 * vector.
 */
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_theme.h"
#include "core/widgets/markdown/app_markdown_body.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The first two rows lose their fence lines; the second also shows that outer blanks, CRLF endings
// and an upper-case `MD` tag do not prevent this. Text after the closing fence, a fence inside the
// fence or another language leaves the input exactly as it was.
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

// One image has a web address and the other a local file address, so both ways of fetching are
// covered.
TEST(AppDocumentMarkdownTest, ImagesAreNeverLoadedAndShowTheExternalImageText) {
    QWidget window;
    // The expected placeholder is in Traditional Chinese, so the locale is set on the parent
    // before the document renders its text.
    window.setLocale(QLocale(QStringLiteral("zh_TW")));
    AppDocumentMarkdown doc(QStringLiteral("before ![x](https://tracker.example/p.png) ![y](file:///etc/passwd) after"),
                            false, &window);
    const QString text = doc.document()->toPlainText();
    EXPECT_EQ(text.count(QStringLiteral("［外部圖片］")), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("tracker.example")));
    // QTextDocument::resource asks for the data when it holds none, so an invalid result shows
    // that even a direct request yields nothing for this address.
    EXPECT_FALSE(
        doc.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
}

// Clicks the text `needle` of a shown body.
void clickText(AppMarkdownBody& body, const QString& needle) {
    QTextCursor at = body.document()->find(needle);
    // ASSERT only leaves this helper. The calling test goes on and must notice the missing click
    // itself, for example by counting the taps.
    ASSERT_FALSE(at.isNull()) << needle.toStdString();
    // One position past the start puts the caret after the first character of the match and drops
    // the selection. For `page` it stands between `p` and `a`, so the click one pixel further
    // right falls inside the link.
    at.setPosition(at.selectionStart() + 1);
    // cursorRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the body.
    const QRect caret = body.cursorRect(at);
    QTest::mouseClick(body.viewport(), Qt::LeftButton, {}, QPoint(caret.x() + 1, caret.center().y()));
}

// A clicked link reaches the caller as written: its whole text, its address
// with escapes kept, and its title.
TEST(AppMarkdownBodyTest, LinkTapGivesTheLinksTextAddressAndTitle) {
    // The first link's text is split into a normal and a bold run; only the bold part is clicked,
    // yet the whole `维基 page` is expected. The second link has no title and must report an empty
    // one.
    const struct {
        QString markdown, click;
        AppMarkdownLink expected;
    } cases[] = {
        {QStringLiteral("see [维基 **page**](https://example.com/a%20b \"the title\") now"),
         QStringLiteral("page"),
         {QStringLiteral("维基 page"), QStringLiteral("https://example.com/a%20b"), QStringLiteral("the title")}},
        {QStringLiteral("[plain](https://example.com/?q=a%20b&r=%E4%B8%AD)"),
         QStringLiteral("plain"),
         {QStringLiteral("plain"), QStringLiteral("https://example.com/?q=a%20b&r=%E4%B8%AD"), QString()}},
    };
    for (const auto& c : cases) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::classicLight));
        std::vector<AppMarkdownLink> tapped;
        auto* body = new AppMarkdownBody({.content = c.markdown,
                                          .onLinkTap =
                                              [&](const QString& text, const QString& address, const QString& title) {
                                                  tapped.push_back({text, address, title});
                                              }},
                                         &window);
        body->setGeometry(0, 0, 500, 100);
        window.resize(500, 100);
        window.show();
        // The click position comes from the finished layout, so the test stops here if the window
        // never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        clickText(*body, c.click);
        // ASSERT, because the next lines read the first element; a count of 2 would mean one click
        // was reported twice.
        ASSERT_EQ(tapped.size(), 1u) << c.markdown.toStdString();
        EXPECT_EQ(tapped[0].text, c.expected.text);
        EXPECT_EQ(tapped[0].address, c.expected.address);
        EXPECT_EQ(tapped[0].title, c.expected.title);
    }
}

TEST(AppDocumentMarkdownTest, OnlyWebLinksWithAHostCount) {
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("https://example.com/a"), true},
        {QStringLiteral("HTTP://example.com"), true},
        {QStringLiteral("mailto:a@b.c"), false},
        {QStringLiteral("/relative/path"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
    };
    for (const auto& [address, web] : cases) {
        EXPECT_EQ(AppDocumentMarkdown::externalLinkTarget(address).has_value(), web) << address.toStdString();
    }
}

// Each round uses a new window and the button whose object name is `answer`. Both answers must
// finish the task, but only the second may reach the launcher.
TEST(AppDocumentMarkdownTest, WebLinkOpensOnlyAfterConfirmation) {
    for (const char* answer : {"markdown-link-cancel", "markdown-link-open"}) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
        window.resize(800, 600);
        window.show();
        auto* doc = new AppDocumentMarkdown(QStringLiteral("[site](https://example.com)"), false, &window);
        std::vector<QUrl> opened;
        doc->setUrlLauncher([&](const QUrl& url) { opened.push_back(url); });
        bool done = false;
        // A QCoro task runs at once up to its first wait, so a dialog for the mail address would
        // already be up when the next line looks for one.
        doc->openLink(QStringLiteral("mailto:x@y.z")).then([] {});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // ignored without a dialog
        doc->openLink(QStringLiteral("https://example.com")).then([&] { done = true; });
        // The zero timer fires once qWaitFor below runs the event loop, when the dialog is already
        // open. If the ASSERT fails it only leaves the lambda, and the wait then times out.
        QTimer::singleShot(0, [&] {
            QWidget* route = QApplication::activeModalWidget();
            ASSERT_NE(route, nullptr);
            QTest::mouseClick(route->findChild<QPushButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
        const bool confirmed = QString::fromLatin1(answer) == QStringLiteral("markdown-link-open");
        EXPECT_EQ(opened.size(), confirmed ? 1u : 0u);
        if (confirmed)
            EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://example.com")));
    }
}

TEST(AppDocumentMarkdownTest, ClickedLinkWithEscapesAsksAndOpensItsAddress) {
    QWidget window;
    AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::classicLight));
    window.resize(800, 600);
    auto* doc = new AppDocumentMarkdown(QStringLiteral("[site](https://example.com/a%20b?q=a%20b)"), false, &window);
    doc->setGeometry(0, 0, 600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<QUrl> opened;
    doc->setUrlLauncher([&](const QUrl& url) { opened.push_back(url); });
    clickText(*doc, QStringLiteral("site"));
    // The dialog may appear only after the click has been handled, so it is polled for, up to
    // three seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000));
    QTest::mouseClick(QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("markdown-link-open")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 3000));
    // The default string form of QUrl would show `%20` as a space. The fully encoded form proves
    // that the escapes in both path and query survived.
    EXPECT_EQ(opened.front().toString(QUrl::FullyEncoded), QStringLiteral("https://example.com/a%20b?q=a%20b"));
}

}  // namespace
}  // namespace verdane
