#pragma once
// The action record views in the app's container against the local test
// service, signed in as "u1" on manual time; the image picker answers with
// the files the test queues (imagePicker().picks).
#include "core/theme/app_scope.h"
#include "core/database/database_provider.h"
#include "core/storage/storage_providers.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "tests/support/signed_in_app.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace verdane::test {

inline const QDateTime actionViewsNow = appTestNow;

class ActionViewsTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openContainer();
    }
    // A new process over the same files, signed in as u1, with `extraOverrides_`.
    void openContainer() {
        openApp({.signIn = QStringLiteral("u1"), .manualTime = true, .overrides = extraOverrides_});
    }
    std::shared_ptr<ActionController> controller() { return container().read(verdaneControllerProvider); }
    // Lets the home history gate open and waits until the controller's background synchronisation ended.
    void settle() {
        const auto c = controller();
        ASSERT_TRUE(spinUntil(
            [&] {
                timers().advance(HistoryReadGate::startupDelay);
                return !c->state().isSyncingInBackground && !c->state().isLoadingActions;
            },
            15000));
    }
    // The wire form of one action of u1, filed `minutesAgo` before actionViewsNow.
    static Json wireAction(const QString& id, int minutesAgo, Json extra = Json::object()) {
        const qint64 at = actionViewsNow.addSecs(-60LL * minutesAgo).toMSecsSinceEpoch();
        Json action = {{"actionId", json::toStd(id)}, {"userId", "u1"},          {"title", json::toStd(id)},
                       {"description", nullptr},      {"timestamp", at},         {"createdAt", at},
                       {"type", "POSITIVE"},          {"seedIds", Json::array()}};
        action.update(extra);
        return action;
    }

    // A picture of `size` in the test's folder, in a format of `name`'s extension.
    QString picture(const QString& name, QSize size = {64, 48}, QColor color = QColor(0x4C, 0xAF, 0x50)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white);
        painter.end();
        const QString path = files_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString bytesFile(const QString& name, const QByteArray& bytes) {
        const QString path = files_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A PNG whose header is right but whose data stops half way.
    QString damagedPicture(const QString& name) {
        QFile whole(picture(QStringLiteral("whole-") + name, {200, 200}));
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        return bytesFile(name, whole.readAll().left(120));
    }
    // A window publishing the container and a locale, for views that read them.
    std::unique_ptr<QWidget> window(QLocale locale = QLocale(QLocale::Chinese, QLocale::China),
                                    QSize size = {900, 700}) {
        auto shown = std::make_unique<QWidget>();
        shown->setLocale(locale);
        publishApp(shown.get());
        shown->resize(size);
        shown->show();
        return shown;
    }

    QTemporaryDir files_;
    // Further entries for the next openContainer().
    std::vector<ProviderOverride> extraOverrides_;
};

}  // namespace verdane::test
