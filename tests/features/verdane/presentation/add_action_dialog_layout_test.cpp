// The add action dialog as it opens over the home in the app's container, in
// a wide and a narrow window and in each language: the content field carries
// the AI assist button with no empty band after it, and the seed
// partner's choose button speaks the dialog's language with a drawn icon.
#include "core/platform/owned_tasks.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/presentation/widgets/action_form_body.h"
#include "features/verdane/presentation/widgets/add_action_dialog.h"
#include "tests/features/verdane/presentation/action_views_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class AddActionDialogLayoutTest : public ActionViewsTest {
protected:
    AddActionDialog* openDialog(QLocale locale, QSize size, AppThemePreset preset = AppThemePreset::classicLight) {
        window_ = std::make_unique<ThemedWindow>(preset, size);
        window_->widget.setLocale(locale);
        publishApp(&window_->widget);
        tasks_.start(showAddActionDialog(
            &window_->widget, container(),
            [](domain::CreateActionRequest, QStringList) -> QCoro::Task<bool> { co_return false; }));
        EXPECT_TRUE(spinUntil([] { return shownRoute() && shownRoute()->findChild<AddActionDialog*>(); }));
        EXPECT_TRUE(viewsSettled());
        return shownRoute() ? shownRoute()->findChild<AddActionDialog*>() : nullptr;
    }
    void TearDown() override {
        if (AppDialogRoute* route = shownRoute()) {
            route->reject();
        }
        window_.reset();
        ActionViewsTest::TearDown();
    }
    // `widget`'s rectangle in `root`'s coordinates.
    static QRect within(const QWidget* widget, const QWidget* root) {
        return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
    }

    std::unique_ptr<ThemedWindow> window_;
    OwnedTasks tasks_;
};

TEST_F(AddActionDialogLayoutTest, TheContentFieldCarriesTheAiAssistWithoutABandAndThePartnerButtonSpeaksTheLanguage) {
    struct Case {
        const char* name;
        QLocale locale;
        QSize window;
        QString choosePartner;
    };
    const Case cases[] = {
        {"simplified, wide", QLocale(QLocale::Chinese, QLocale::China), {1200, 900}, QStringLiteral("选择种子伙伴")},
        {"traditional, wide", QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
         {1200, 900}, QStringLiteral("選擇種子夥伴")},
        {"english, narrow", QLocale(QLocale::English), {420, 800}, QStringLiteral("Choose a seed partner")},
        {"simplified, narrow", QLocale(QLocale::Chinese, QLocale::China), {420, 800}, QStringLiteral("选择种子伙伴")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddActionDialog* dialog = openDialog(c.locale, c.window);
        ASSERT_NE(dialog, nullptr);
        ActionFormBody* body = dialog->body();
        const int spacing = body->layout()->spacing();
        auto* content = body->findChild<QWidget*>(QStringLiteral("action-content-field"));
        auto* description = body->findChild<QWidget*>(QStringLiteral("action-description-field"));
        QToolButton* assist = dialog->aiAssistButton();
        ASSERT_TRUE(content && description);
        ASSERT_NE(assist, nullptr) << "the app's container turns the AI assist on";
        ASSERT_TRUE(assist->isVisibleTo(body));

        const QRect contentBox = within(content, body);
        const QRect assistBox = within(assist, body);
        const QRect descriptionBox = within(description, body);
        EXPECT_TRUE(contentBox.contains(assistBox)) << "the content field carries the assist button";
        EXPECT_LE(descriptionBox.top() - contentBox.bottom() - 1, spacing) << "a band under the content field";
        EXPECT_LE(assist->height(), 48) << "a touch target, not the symbol font's line height";
        QPlainTextEdit* edit = body->contentEdit();
        EXPECT_LE(within(edit->viewport(), body).right(), assistBox.left()) << "the text runs under the button";
        // Typing grows the field line by line, never past what its lines need.
        const int oneLine = edit->height();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClicks(edit, QStringLiteral("def"));
        EXPECT_TRUE(viewsSettled());
        EXPECT_EQ(edit->height(), oneLine) << "still one line";

        auto* choose = body->findChild<QPushButton*>(QStringLiteral("seed-partner-select"));
        ASSERT_NE(choose, nullptr);
        EXPECT_EQ(choose->text(), c.choosePartner);
        EXPECT_FALSE(choose->icon().isNull()) << "the group icon is drawn, not an emoji";
        dialog->cancelButton()->click();
        EXPECT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    }
}

// The one-line partner field shows its hint whole in every preset: the glass presets, which put the label
// above the field, must not squeeze the field below the line its padding leaves for the text.
TEST_F(AddActionDialogLayoutTest, ThePartnerFieldHasRoomForItsHintInEveryPreset) {
    for (const AppThemePresetInfo& preset : appThemePresets()) {
        SCOPED_TRACE(preset.storageValue);
        AddActionDialog* dialog = openDialog(QLocale(QLocale::Chinese, QLocale::China), {1200, 900}, preset.preset);
        ASSERT_NE(dialog, nullptr);
        auto* form = dialog->findChild<ActionFormBody*>();
        ASSERT_NE(form, nullptr);
        QLineEdit* partner = form->partnerEdit();
        EXPECT_GE(partner->height(), partner->sizeHint().height()) << "the field is squeezed below what it needs";
        const QRect text = partner->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_GE(text.top(), 0);
        EXPECT_LE(text.bottom(), partner->rect().bottom()) << "the line of text runs out of the field";
        if (AppDialogRoute* route = shownRoute()) {
            route->reject();
        }
        ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    }
}

}  // namespace
}  // namespace verdane::test
