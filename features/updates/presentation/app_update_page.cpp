/*
 * Shows the self-update page and turns the update controller's state into labels, progress and
 * buttons. The widgets are built once; after that sync() rewrites texts and visibility on each
 * state or locale change, and syncLook() recolours the icons on theme changes. The controller is
 * fetched only after the first show, once website updates prove allowed; until then the page shows
 * its "managed" text. Clicks start tasks on the controller, whose results come back through its
 * state rather than through the click handlers.
 */
#include "features/updates/presentation/app_update_page.h"

#include "core/di/provider.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/icons/verdane_icons.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/updates/application/update_controller.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/application/website_updates_allowed.h"
#include "features/updates/presentation/update_failure_text.h"
#include "features/updates/presentation/update_install_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr int kMaximumWidth = 640;
constexpr char32_t kSystemUpdateCodePoint = 0xE62A;
constexpr char32_t kDownloadCodePoint = 0xF090;
constexpr char32_t kUpdateCodePoint = 0xE923;

const QString kWindows = QStringLiteral("WINDOWS");
const QString kMacos = QStringLiteral("MACOS");
const QString kAndroid = QStringLiteral("ANDROID");

// Counts in units of 1,048,576 bytes with one decimal: 5,767,168 bytes become "5.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

QLabel* wrapped(const char* key, AppTextStyle style = AppTextStyle::bodyMedium) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(key));
    label->setWordWrap(true);
    // Without this, Qt would guess the format and could render markup in the release notes, which
    // come from the artifact.
    label->setTextFormat(Qt::PlainText);
    setAppTextStyle(label, style);
    return label;
}

QPushButton* button(const char* key, const char* role) {
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(key));
    b->setProperty("buttonRole", QString::fromLatin1(role));
    return b;
}

// The release notes for the locale: its tag, the tag with "_", its language, English, else nothing.
QString notesFor(const UpdateArtifact& artifact, const AppLocale& locale) {
    // For "pt-BR" the keys tried are "pt-BR", "pt_BR", "pt" and "en". The first key present wins
    // even if its text is empty, and sync() then hides the notes.
    const QString tag = locale.toLanguageTag();
    for (const QString& key : {tag, QString(tag).replace(QLatin1Char('-'), QLatin1Char('_')), locale.languageCode,
                               QStringLiteral("en")}) {
        if (const auto found = artifact.notes.constFind(key); found != artifact.notes.constEnd()) {
            return *found;
        }
    }
    return {};
}

// Gives the key of the status text. There is no default case, so a compiler can point out a phase
// added later; failed, like any value not listed, falls through to the last return.
QString phaseKey(UpdatePhase phase) {
    switch (phase) {
        case UpdatePhase::idle:
            return QStringLiteral("check");
        case UpdatePhase::checking:
            return QStringLiteral("checking");
        case UpdatePhase::latest:
            return QStringLiteral("latest");
        case UpdatePhase::available:
            return QStringLiteral("available");
        case UpdatePhase::downloading:
            return QStringLiteral("downloading");
        case UpdatePhase::paused:
            return QStringLiteral("paused");
        case UpdatePhase::ready:
            return QStringLiteral("ready");
        case UpdatePhase::installing:
            return QStringLiteral("installing");
        case UpdatePhase::installerOpened:
            return QStringLiteral("opened");
        case UpdatePhase::failed:
            break;
    }
    return QStringLiteral("failed");
}

}  // namespace

// Plain pointers to widgets that their Qt parents own and delete. build() fills them all, and
// syncLook() and sync() use them without a null check.
struct AppUpdatePage::Parts {
    AppRefreshAppBar* bar = nullptr;
    QStackedWidget* body = nullptr;
    QLabel* managed = nullptr;
    QWidget* content = nullptr;
    QLabel* icon = nullptr;
    QLabel* status = nullptr;
    QLabel* current = nullptr;
    QLabel* newVersion = nullptr;
    QLabel* notes = nullptr;
    QLabel* platformNote = nullptr;
    QLabel* windowsNote = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* progressText = nullptr;
    QLabel* permission = nullptr;
    QPushButton* details = nullptr;
    QPushButton* check = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* download = nullptr;
    QPushButton* install = nullptr;
};

AppUpdatePage::AppUpdatePage(ProviderContainer* container, qint64 minimumBuild, QWidget* parent)
    : QWidget(parent), container_(container), minimumBuild_(minimumBuild), parts_(std::make_unique<Parts>()) {
    // build() must come first, as the two calls after it use the widgets it creates. controller_
    // is still null here, so this sync() shows the "managed" text.
    setObjectName(QStringLiteral("app-update-page"));
    build();
    syncLook();
    sync();
}

AppUpdatePage::~AppUpdatePage() {
    // Leaving the page stops the work under way; the controller is shared and may live on without
    // the page.
    if (controller_) {
        controller_->cancel();
    }
}

// Looks the key up in the localization that applies to this widget now, which is why the texts
// have to be set again after a locale change.
QString AppUpdatePage::text(const char* key) const {
    return updateText(AppLocalizations::of(this), QString::fromLatin1(key));
}

void AppUpdatePage::build() {
    Parts& p = *parts_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Back when the page was pushed, and the title; the offline mark once the page may update.
    p.bar = new AppRefreshAppBar({});
    outer->addWidget(p.bar);

    p.body = new QStackedWidget;
    p.managed = wrapped("app-update-channel-managed");
    p.managed->setAlignment(Qt::AlignCenter);
    // Added first, so it is index 0 of the stack and the scroll area added at the end is index 1;
    // sync() selects them by these numbers.
    p.body->addWidget(p.managed);

    p.content = new QWidget;
    auto* column = new QVBoxLayout(p.content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    // The icon is a character of the icon font, so its colour is a text colour, which syncLook()
    // sets.
    p.icon = new QLabel(QString::fromUcs4(&kSystemUpdateCodePoint, 1));
    p.icon->setFont(verdaneIconFont(48));
    column->addWidget(p.icon, 0, Qt::AlignLeft);
    p.status = wrapped("update-status", AppTextStyle::titleLarge);
    column->addWidget(p.status);
    p.current = wrapped("update-current");
    p.newVersion = wrapped("update-new");
    p.notes = wrapped("update-notes");
    p.notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    p.platformNote = wrapped("update-platform-note", AppTextStyle::bodySmall);
    p.windowsNote = wrapped("update-windows-note", AppTextStyle::bodySmall);
    for (QLabel* label : {p.current, p.newVersion, p.notes, p.platformNote, p.windowsNote}) {
        column->addWidget(label);
    }
    p.progress = new QProgressBar;
    p.progress->setObjectName(QStringLiteral("update-progress"));
    p.progress->setTextVisible(false);
    column->addWidget(p.progress);
    p.progressText = wrapped("update-progress-text", AppTextStyle::bodySmall);
    column->addWidget(p.progressText);
    p.permission = wrapped("update-permission");
    column->addWidget(p.permission);
    p.details = button("update-error-details", nullptr);
    p.details->setFlat(true);
    column->addWidget(p.details, 0, Qt::AlignLeft);
    connect(p.details, &QPushButton::clicked, this, [this] {
        // The details may be gone by the time the click is handled, so they are checked before
        // being read.
        if (controller_ && controller_->state().errorDetails) {
            auto showing = showErrorDetails(this, *controller_->state().errorDetails);
            Q_UNUSED(showing);
        }
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    p.check = button("check-update", "outlined");
    p.pause = button("pause-update", "outlined");
    p.download = button("download-update", "filled");
    p.install = button("install-update", "filled");
    for (QPushButton* b : {p.check, p.pause, p.download, p.install}) {
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    // Here and in the other click handlers the returned task is dropped. A QCoro task starts
    // running at the call and carries on without its handle, so the button does not wait for it.
    connect(p.check, &QPushButton::clicked, this, [this] {
        if (controller_) {
            auto checking = controller_->check(minimumBuild_);
            Q_UNUSED(checking);
        }
    });
    // Pausing is a cancellation. The bytes already on disk stay in the partial file, and in the
    // paused phase sync() labels the download button "resume".
    connect(p.pause, &QPushButton::clicked, this, [this] {
        if (controller_) {
            controller_->cancel();
        }
    });
    connect(p.download, &QPushButton::clicked, this, [this] {
        if (controller_) {
            auto downloading = controller_->download();
            Q_UNUSED(downloading);
        }
    });
    connect(p.install, &QPushButton::clicked, this, [this] {
        auto installing = runInstall();
        Q_UNUSED(installing);
    });

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("app-update-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the column at no more than 640 wide, while the scroll area takes the whole page.
    auto* frame = new AdaptiveContentFrame(p.content, kMaximumWidth);
    scroll->setWidget(frame);
    p.body->addWidget(scroll);
    outer->addWidget(p.body, 1);
}

bool AppUpdatePage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // started_ limits this to the first show; hiding and showing the page again does not start a
    // second check.
    if (event->type() == QEvent::Show && !started_) {
        started_ = true;
        // After the first frame.
        QTimer::singleShot(0, this, [this] {
            auto starting = start();
            Q_UNUSED(starting);
        });
    } else if (event->type() == QEvent::LocaleChange) {
        sync();
    }
    // The application's own scope event counts as a theme change as well. Show is included because
    // the page may have been built before it had the parent from which it takes its theme.
    if (event->type() == QEvent::Show || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange || event->type() == AppScopeChangedEvent::eventType()) {
        syncLook();
    }
    return handled;
}

QCoro::Task<> AppUpdatePage::start() {
    // A container passed to the constructor wins; the published one is only the fallback, and with
    // neither the page keeps its "managed" text.
    if (!container_) {
        container_ = publishedAppProviderContainer();
    }
    if (!container_) {
        co_return;
    }
    // The page may be deleted while the answer is awaited. The guard shows this, and it has to be
    // tested before any member is touched.
    const auto self = guardOf(this);
    const std::shared_ptr<WebsiteUpdatesAllowed> allowance = container_->read(websiteUpdatesAllowedProvider);
    auto asking = allowance->value();
    const bool allowed = co_await std::move(asking);
    if (!self || !allowed || !isVisible()) {
        co_return;
    }
    // Setting the controller is what unlocks the page: sync() takes a non-null controller_ as
    // "allowed" and switches the stack to the update content.
    controller_ = container_->read(updateControllerProvider);
    // Connected before check() is called, so the page also sees the state changes the check makes
    // right away.
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, &AppUpdatePage::sync);
    sync();
    auto checking = controller_->check(minimumBuild_);
    Q_UNUSED(checking);
}

bool AppUpdatePage::isCurrentRoute() const {
    const RouterView* view = RouterView::of(this);
    if (!view) {
        return isVisible();
    }
    // The page is current only when it is the topmost entry: in a stack of three routes its index
    // must be 2. Outside a router view, being visible has to do.
    return view->pageIndexOf(this) == int(view->router().stack().size()) - 1;
}

QCoro::Task<> AppUpdatePage::runInstall() {
    if (!controller_ || !controller_->state().artifact) {
        co_return;
    }
    const auto self = guardOf(this);
    // This copy keeps the controller alive through the awaits below, even if the page and its own
    // pointer go away meanwhile.
    const std::shared_ptr<UpdateController> controller = controller_;
    const bool windows = controller->state().host && controller->state().host->platform == kWindows;
    auto confirming = showUpdateInstallDialog(this, windows);
    const bool confirmed = co_await std::move(confirming);
    // The dialog may outlast the page, so a confirmation counts only while the page still exists.
    if (!confirmed || !self) {
        co_return;
    }
    // Windows shows no download button, so the installer is fetched here, after the user has
    // confirmed. On macOS install() is called without a downloaded file.
    if (windows && !controller->state().downloadedFile) {
        const std::optional<UpdateArtifact> artifact = controller->state().artifact;
        auto downloading = controller->download();
        co_await std::move(downloading);
        // Much can change during a long download. The installer starts only if the page is still
        // there and on top, the artifact is the one that was confirmed, and the download ended in
        // "ready" rather than paused or failed.
        if (!self || !isCurrentRoute() || controller->state().artifact != artifact ||
            controller->state().phase != UpdatePhase::ready) {
            co_return;
        }
    }
    // The page was last checked before this point with no await in between, so its locale and
    // minimumBuild_ can still be read; nothing of the page is used after the next await.
    auto installing = controller->install(AppLocalizations::of(this).locale().toLanguageTag(), minimumBuild_);
    co_await std::move(installing);
}

// The theme's colours on the icons; only when the theme changes, not with every progress step.
void AppUpdatePage::syncLook() {
    Parts& p = *parts_;
    const std::shared_ptr<const AppTheme> theme = AppTheme::of(this);
    p.icon->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.primary.name()));
    p.details->setIcon(verdaneGlyphIcon(bugReportCodePoint, theme->scheme.primary));
    // onPrimary is the colour meant to be read on a primary background, which is why the two
    // filled buttons use it while the flat details button takes primary itself.
    p.download->setIcon(verdaneGlyphIcon(kDownloadCodePoint, theme->scheme.onPrimary));
    p.install->setIcon(verdaneGlyphIcon(kUpdateCodePoint, theme->scheme.onPrimary));
}

// Derives the whole page from the current state instead of applying differences, so it can be
// called at any time and as often as needed.
void AppUpdatePage::sync() {
    Parts& p = *parts_;
    const AppLocalizations texts = AppLocalizations::of(this);
    const bool allowed = controller_ != nullptr;
    p.bar->setTitle(text("title"));
    p.bar->setOfflineMarkShown(allowed);
    p.managed->setText(text("channelManaged"));
    p.body->setCurrentIndex(allowed ? 1 : 0);
    // Everything below reads the controller's state, and there is none yet.
    if (!allowed) {
        return;
    }
    const UpdateState& state = controller_->state();
    // A failure gets its text from the state, which can tell its causes apart; the other phases
    // have one fixed text each.
    p.status->setText(state.phase == UpdatePhase::failed ? updateFailureText(texts, state)
                                                         : text(phaseKey(state.phase).toLatin1().constData()));
    // Stays empty until the host is known, so no test for a platform below succeeds and the
    // buttons that depend on one stay hidden.
    const QString platform = state.host ? state.host->platform : QString();
    p.current->setVisible(state.host.has_value());
    if (state.host) {
        p.current->setText(text("current") + QStringLiteral(": ") + state.host->version + QStringLiteral(" (") +
                           QString::number(state.host->build) + QLatin1Char(')'));
    }
    const bool hasArtifact = state.artifact.has_value();
    p.newVersion->setVisible(hasArtifact);
    p.platformNote->setVisible(hasArtifact);
    p.windowsNote->setVisible(hasArtifact && platform == kWindows);
    const QString notes = hasArtifact ? notesFor(*state.artifact, texts.locale()) : QString();
    p.notes->setVisible(!notes.isEmpty());
    p.notes->setText(notes);
    if (hasArtifact) {
        p.newVersion->setText(text("new") + QStringLiteral(": ") + state.artifact->version + QStringLiteral(" (") +
                              QString::number(state.artifact->build) + QStringLiteral(") · ") +
                              megabytes(state.artifact->size) + QStringLiteral(" MB"));
        p.platformNote->setText(text(platform == kMacos ? "macos" : "data"));
        p.windowsNote->setText(text("windows"));
    }
    const bool busy = state.busy();
    // A total of 0 counts as not measured, which also keeps the division below from dividing by
    // zero.
    const bool measured = state.phase == UpdatePhase::downloading && state.totalBytes > 0;
    p.progress->setVisible(busy);
    if (measured) {
        p.progress->setRange(0, 1000);
        // The bar works with int, too small for the byte count of a file over 2 GiB, so it shows
        // thousandths: 30 of 120 MB gives 250.
        p.progress->setValue(int(1000.0 * double(state.receivedBytes) / double(state.totalBytes)));
    } else {
        // A range from 0 to 0 makes QProgressBar show a moving busy indicator, used while the page
        // is busy without a known share.
        p.progress->setRange(0, 0);
    }
    p.progressText->setVisible(measured);
    p.progressText->setText(megabytes(state.receivedBytes) + QStringLiteral(" / ") + megabytes(state.totalBytes) +
                            QStringLiteral(" MB"));
    // "permissionRequired" is the runner's answer when the installer has not started for want of a
    // permission; the install button's own conditions decide whether the user can try again.
    p.permission->setVisible(state.installResult == QStringLiteral("permissionRequired"));
    p.permission->setText(text("permission"));
    p.details->setVisible(state.errorDetails.has_value());
    p.details->setText(errorDetailsTitle(texts.locale().toQLocale()));

    p.check->setText(text("check"));
    p.check->setVisible(!busy);
    p.pause->setText(text("pause"));
    p.pause->setVisible(state.phase == UpdatePhase::downloading);
    p.download->setText(text(state.phase == UpdatePhase::paused ? "resume" : "download"));
    // Offered on Android alone, and only until the file is there; Windows downloads as part of the
    // install button's work.
    p.download->setVisible(platform == kAndroid && hasArtifact && !busy && !state.downloadedFile);
    p.install->setText(text("install"));
    // Android needs the downloaded file before it can install, while macOS and Windows may begin
    // without one. Once the installer has been opened the button goes, so it cannot be started a
    // second time from that phase.
    p.install->setVisible(hasArtifact && !busy && state.phase != UpdatePhase::installerOpened &&
                          (state.downloadedFile || platform == kMacos || platform == kWindows));
}

}  // namespace verdane
