// The probe a script reads to drive the real window: shown widgets by name
// and text at their place on the screen, written to its file as they change.
#include "core/widgets/automation/app_ui_probe.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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
    hidden->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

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
    const auto written = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(QStringLiteral("\tfirst\n")); }, 3000));
    label->setText(QStringLiteral("second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(QStringLiteral("\tsecond\n")); }, 3000));
    EXPECT_FALSE(written().contains(QStringLiteral("\tfirst\n")));
}

}  // namespace
}  // namespace verdane
