#pragma once
// The messages pages of "u1" in the app's container over the test service,
// shown in a themed window, with manual timers for the pages' waits.
#include "core/utils/one_shot_timers.h"
#include "features/messages/application/communication_providers.h"
#include "tests/support/manual_timers.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QVBoxLayout>

namespace verdane::test {

class MessagesViewsTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1"), .overrides = {messagesTimersProvider.overrideWithValue(timers_)}});
    }
    void TearDown() override {
        window_.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        viewsSettled();
        SignedInAppTest::TearDown();
    }
    // Shows `page` alone in a themed window.
    template <typename Page>
    Page* show(Page* page, AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 700}) {
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        auto* layout = new QVBoxLayout(&window_->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        return page;
    }
    std::shared_ptr<CommunicationRepository> repository() { return container().read(communicationRepositoryProvider); }
    // A conversation of u1 on the service, with its first message and the staff reply.
    QString conversation(const char* subject = "Help") {
        const Json answer = await(repository()->sendMessage(QStringLiteral("seed:") + QString::fromLatin1(subject), {},
                                                            QStringLiteral("first"), QString::fromLatin1(subject), std::nullopt));
        return json::toQt(answer["threadId"].get<std::string>());
    }

    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    std::unique_ptr<ThemedWindow> window_;
};

}  // namespace verdane::test
