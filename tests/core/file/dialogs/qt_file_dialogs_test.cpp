// The real file dialogs asked for while a sheet of the app is still the active
// window: they show over the app's main window and start in the user's folders.
#include "core/file/dialogs/qt_file_dialogs.h"

#include "tests/support/async.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class QtFileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = qgetenv("HOME");
        qputenv("HOME", folder_.path().toUtf8());
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Pictures")));
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Documents")));
        window_.resize(640, 480);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // The sheet that offered the choice: still the active window while
        // it closes, as the dialog is asked for.
        sheet_ = new QDialog(&window_);
        sheet_->show();
        sheet_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet_));
    }
    void TearDown() override { qputenv("HOME", home_); }

    QFileDialog* shownDialog() const {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    QByteArray home_;
    QTemporaryDir folder_;
    QWidget window_;
    QDialog* sheet_ = nullptr;
};

TEST_F(QtFileDialogsTest, DialogsShowOverTheAppWindowInTheUsersFolders) {
    QtFileDialogs files;
    QtImagePicker images;
    const struct {
        const char* what;
        std::function<QCoro::Task<std::optional<QString>>()> ask;
        QString folder;
    } cases[] = {
        {"image", [&] { return images.pickImage(); }, QStringLiteral("Pictures")},
        {"open", [&] { return files.openFile({}); }, QStringLiteral("Documents")},
        {"save", [&] { return files.saveFile(QStringLiteral("poster.png"), {}); }, QStringLiteral("Documents")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto asking = c.ask();
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &window_);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder_.path()).filePath(c.folder));
        dialog->reject();
        EXPECT_EQ(await(std::move(asking)), std::nullopt);
    }
}

}  // namespace
}  // namespace verdane::test
