// The home page as the app shows it: the root view with the section shell
// (side navigation or bottom bar, app bar) around it, over the real
// controller, cache and test service.
#include "app/my_app.h"
#include "features/verdane/presentation/pages/verdane_page.h"
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QTest>

namespace verdane::test {
namespace {

class VerdanePageInShellTest : public VerdaneControllerTest {
protected:
    void TearDown() override {
        root_.reset();
        runPendingEvents();
        VerdaneControllerTest::TearDown();
    }
    void start(QSize size) {
        const std::shared_ptr<PreferencesStore> preferences = await(PreferencesStore::open());
        await(preferences->setString(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19")));
        openContainer();
        root_ = std::make_unique<MyApp>(container(), LegalDocumentOpeners{});
        root_->resize(size);
        root_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
    }
    // The part of `widget` that its ancestors up to the window leave visible.
    QRect visiblePart(const QWidget* widget) const {
        QRect shown(widget->mapTo(root_.get(), QPoint()), widget->size());
        for (const QWidget* w = widget->parentWidget(); w && w != root_.get(); w = w->parentWidget()) {
            shown &= QRect(w->mapTo(root_.get(), QPoint()), w->size());
        }
        return shown & root_->rect();
    }

    std::unique_ptr<MyApp> root_;
};

// Every card of the home, actions and commitments alike, shows whole beside
// the side navigation and above the bottom bar, in two columns and in one,
// also once the list has grown a scroll bar.
TEST_F(VerdanePageInShellTest, EveryCardShowsWholeInsideTheShell) {
    Json mine = Json::object();
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("a") + QString::number(i);
        mine[json::toStd(id)] = wireAction(id, i + 1, {{"seedIds", Json::array({1})}});
    }
    service().setState(QStringLiteral("actions"), Json{{"u1", mine}});
    seedCommitments({wireCommitment(QStringLiteral("c0"), {}, 15), wireCommitment(QStringLiteral("c1"), {}, 15),
                     wireCommitment(QStringLiteral("c2"), {}, 15)});
    start({1280, 800});
    settle();
    for (const QSize size : {QSize(1280, 800), QSize(1100, 800), QSize(1000, 700), QSize(600, 760)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        root_->resize(size);
        auto* page = root_->findChild<VerdanePage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(spinUntil([&] {
            openGate();
            auto* card = page->findChild<QWidget*>(QStringLiteral("verdane-action-a0"));
            return card && card->isVisibleTo(root_.get());
        }));
        runPendingEvents();
        int checked = 0;
        for (QWidget* card : page->findChildren<QWidget*>()) {
            const bool isCard = card->objectName().startsWith(QStringLiteral("verdane-action-a")) ||
                                qobject_cast<VerdaneCommitmentCard*>(card) != nullptr;
            if (!isCard || !card->isVisibleTo(root_.get())) {
                continue;
            }
            const QRect whole(card->mapTo(root_.get(), QPoint()), card->size());
            const QRect shown = visiblePart(card);
            if (shown.isEmpty()) {
                continue;  // below the fold
            }
            // Only across: rows at the fold show in part by design.
            EXPECT_EQ(shown.left(), whole.left()) << card->objectName().toStdString();
            EXPECT_EQ(shown.right(), whole.right())
                << card->objectName().toStdString() << " " << whole.width() << " wide, shows " << shown.width();
            ++checked;
        }
        EXPECT_GE(checked, 4);
    }
}

}  // namespace
}  // namespace verdane::test
