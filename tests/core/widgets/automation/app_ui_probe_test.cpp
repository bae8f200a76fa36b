// The probe a script reads to drive the real window: shown widgets by name
// and text at their place on the screen, written to its file as they change.
#include "core/widgets/automation/app_ui_probe.h"

#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace verdane {
namespace {

TEST(AppUiProbeTest, NamesShownWidgetsAtTheirScreenPlaceWithTheirStateAndText) {
    QWidget window;
    window.resize(300, 200);
    auto* ok = new QPushButton(QStringLiteral("Agree"), &window);
    ok->setObjectName(QStringLiteral("privacy-notice-agree"));
    ok->setGeometry(20, 30, 80, 32);
    ok->setEnabled(false);
    auto* title = new QLabel(QStringLiteral("Walked\tto\nwork"), &window);
    title->setGeometry(20, 80, 120, 20);
    auto* hidden = new QLabel(QStringLiteral("not shown"), &window);
    hidden->setObjectName(QStringLiteral("hidden-label"));
    // Hidden explicitly, so showing the window does not bring it up along with its other children.
    hidden->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A line holds the name, the global x and y, the width, the height, 1 or 0 for enabled, and
    // the text, parted by tabs. The disabled button therefore ends in 80, 32, 0 and "Agree".
    const QString lines = AppUiProbe::describeShownWidgets();
    const QPoint at = ok->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(lines.contains(QStringLiteral("privacy-notice-agree\t%1\t%2\t80\t32\t0\tAgree\n").arg(at.x()).arg(at.y())))
        << lines.toStdString();
    // Texts keep to one field: tabs and line breaks become spaces.
    EXPECT_TRUE(lines.contains(QStringLiteral("\tWalked to work\n"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("hidden-label")));
    EXPECT_FALSE(lines.contains(QStringLiteral("not shown")));
}

TEST(AppUiProbeTest, TheFileFollowsWhatIsShown) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("probe.tsv"));
    QWidget window;
    auto* label = new QLabel(QStringLiteral("first"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AppUiProbe probe(path);
    // Opens the file anew on each call to see its latest content. A file that cannot be opened
    // reads as empty, so the waits below simply go on polling.
    const auto written = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The first text has to be seen in the file before the label changes, or its absence at the
    // end would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(QStringLiteral("\tfirst\n")); }, 3000));
    label->setText(QStringLiteral("second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(QStringLiteral("\tsecond\n")); }, 3000));
    // The old text must be gone once the new one is there, so the file holds the current state and
    // not a log.
    EXPECT_FALSE(written().contains(QStringLiteral("\tfirst\n")));
}

TEST(AppUiProbeTest, TypedPasswordsStayOutOfAFileOnlyTheUserReads) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("probe.tsv"));
    QWidget window;
    window.resize(300, 200);
    const std::pair<const char*, QLineEdit::EchoMode> fields[] = {{"phone", QLineEdit::Normal},
                                                                  {"password", QLineEdit::Password},
                                                                  {"password-on-edit", QLineEdit::PasswordEchoOnEdit},
                                                                  {"no-echo", QLineEdit::NoEcho}};
    int y = 0;
    for (const auto& [name, mode] : fields) {
        // The text differs from the object name, so a name in the file cannot be mistaken for a
        // leaked text.
        auto* field = new QLineEdit(QStringLiteral("typed-") + QString::fromLatin1(name), &window);
        field->setObjectName(QString::fromLatin1(name));
        field->setEchoMode(mode);
        // `y` grows before it is used: the fields sit at 40, 80, 120 and 160, and the last ends at
        // 190, inside the window's 200.
        field->setGeometry(10, y += 40, 200, 30);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AppUiProbe probe(path);
    const auto written = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The plain field is the control: its text must be written, which also shows that the file has
    // been filled before the copy used below is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(QStringLiteral("\ttyped-phone\n")); }, 3000));
    const QString lines = written();
    // The pattern wants the name at a line's start, the enabled flag 1 and nothing between the
    // last tab and the line end. The tab after the name keeps "password" from matching the line of
    // "password-on-edit".
    for (const char* hidden : {"password", "password-on-edit", "no-echo"}) {
        // The field is still there to be clicked, with an empty text.
        EXPECT_TRUE(lines.contains(QRegularExpression(QStringLiteral("(^|\n)%1\t[^\n]*\t1\t\n").arg(hidden))))
            << hidden << "\n" << lines.toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("typed-") + QString::fromLatin1(hidden))) << lines.toStdString();
    }
    struct stat status {};
    // Must succeed before the mode is looked at, since `status` starts zeroed.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask leaves out the file type bits. 0600 lets the owner read and write, and gives group
    // and others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace verdane
