/*
 * Runs a self-update as coroutines that publish their progress through one shared `UpdateState`.
 * `check` reads the host and manifest and picks an artifact, `download` turns it into a file, and
 * `install` needs that file except on macOS, where a native updater is opened instead. Each of
 * them refuses to start while another is busy, calls `begin`, and tests a guard after a suspension
 * before touching the controller again. Exceptions stay inside the coroutine and go to `failed`,
 * which ends the operation as paused, idle or failed.
 */
#include "features/updates/application/update_controller.h"

#include "core/diagnostics/diagnostic_store.h"
#include "features/updates/application/update_failure_classification.h"
#include "features/updates/domain/update_failure.h"


namespace verdane {
namespace {

const QString kMacos = QStringLiteral("MACOS");
const QString kPermissionRequired = QStringLiteral("permissionRequired");
const QString kMacosUpdaterOpened = QStringLiteral("macosUpdaterOpened");

// An `exception_ptr` can only be inspected by rethrowing it, so the handlers do the type test.
// `error` must not be null.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFailure& failure) {
        return failure.code() == updateCode::cancelled;
    } catch (...) {
        return false;
    }
}

}  // namespace

UpdateController::UpdateController(std::shared_ptr<UpdateService> service,
                                   std::shared_ptr<DiagnosticStore> diagnostics, std::function<QDateTime()> clock)
    : StateNotifier<UpdateState>(UpdateState{}),
      service_(std::move(service)),
      diagnostics_(std::move(diagnostics)),
      clock_(std::move(clock)) {
    // Calling an empty `std::function` throws, so the fallback is set once here and later calls
    // need no test.
    if (!clock_) {
        clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    }
    // The handler holds a bare `this`, so it relies on `dispose` replacing it before the
    // controller goes away.
    service_->native().onNativeError([this](QString code, std::optional<qint64> nativeCode) {
        if (!mounted()) {
            return;
        }
        // The number travels as a `qint64` in the details, the form the classification accepts as
        // `osCode`: a native code of 5 is recorded as 5, a missing one as none.
        const QVariant details = nativeCode ? QVariant(*nativeCode) : QVariant();
        failed(std::make_exception_ptr(PlatformException(code, code, details)));
    });
}

UpdateController::~UpdateController() {
    if (mounted()) {
        dispose();
    }
}

void UpdateController::dispose() {
    // The handler goes first so that no native report reaches a controller being torn down; the
    // running operation is told to stop before the base class ends the notifier.
    service_->native().onNativeError({});
    if (cancellation_) {
        cancellation_->cancel();
    }
    StateNotifier<UpdateState>::dispose();
}

void UpdateController::begin(UpdatePhase phase, bool cancellable) {
    stopwatch_.restart();
    // Replacing the old token matters too: a cancelled one left from a download would make
    // `failed` treat a later install error as a pause.
    cancellation_ = cancellable ? std::make_shared<UpdateCancellation>() : nullptr;
    update([phase](UpdateState& state) {
        state.phase = phase;
        state.errorCode.reset();
        state.failedStep.reset();
        state.errorDetails.reset();
    });
}

// A missing expiry counts as expired, and so does the exact moment: with an expiry of 12:00:00 the
// manifest is refused from 12:00:00 on.
bool UpdateController::manifestExpired() const {
    return !state().expiresAt || *state().expiresAt <= clock_();
}

QCoro::Task<> UpdateController::check(qint64 minimumBuild) {
    if (busy() || !mounted()) {
        co_return;
    }
    begin(UpdatePhase::checking, true);
    // Dropping the earlier result means a check that fails before finding an artifact leaves
    // nothing to download, and a cancelled one ends in `idle`.
    update([](UpdateState& state) {
        state.artifact.reset();
        state.expiresAt.reset();
        state.downloadedFile.reset();
        state.installResult.reset();
    });
    // The coroutine can outlive the controller. The guard shows whether it still exists, and the
    // local copies keep the service and token alive without reading members.
    const auto self = guardOf(this);
    const std::shared_ptr<UpdateService> service = service_;
    const std::shared_ptr<UpdateCancellation> cancellation = cancellation_;
    std::exception_ptr failure;
    try {
        auto reading = service->native().host();
        const UpdateHost host = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        update([&host](UpdateState& state) { state.host = host; });
        if (!host.supported() || !host.websiteBuild()) {
            throw UpdateFailure(updateCode::buildUnsupported);
        }
        auto fetching = service->manifest(cancellation);
        const UpdateManifest manifest = co_await std::move(fetching);
        if (!self) {
            co_return;
        }
        update([&manifest](UpdateState& state) { state.expiresAt = manifest.expiresAt; });
        // A cancel may arrive while the manifest read still succeeds; throwing here keeps the
        // artifact from being offered anyway.
        if (cancellation->cancelled()) {
            throw UpdateFailure(updateCode::cancelled);
        }
        const std::optional<UpdateArtifact> artifact = manifest.forHost(host, minimumBuild);
        update([&artifact](UpdateState& state) {
            state.artifact = artifact;
            state.phase = artifact ? UpdatePhase::available : UpdatePhase::latest;
        });
        // macOS is left out because `install` uses no cached file there. Elsewhere an installer
        // that is already cached and verified moves the phase from `available` to `ready` without
        // a download.
        if (artifact && host.platform != kMacos) {
            auto asking = service->native().cache();
            const QString directory = co_await std::move(asking);
            if (!self) {
                co_return;
            }
            const QString file = directory + QLatin1Char('/') + artifact->cacheName();
            auto proving = UpdateService::verified(file, *artifact);
            const bool cached = co_await std::move(proving);
            if (!self) {
                co_return;
            }
            if (cached) {
                update([&file](UpdateState& state) {
                    state.downloadedFile = file;
                    state.phase = UpdatePhase::ready;
                });
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the controller gone there is no state to report into, so the failure is dropped.
    if (self && failure) {
        failed(failure);
    }
}

QCoro::Task<> UpdateController::download() {
    if (busy() || !state().artifact || !mounted()) {
        co_return;
    }
    begin(UpdatePhase::downloading, true);
    const auto self = guardOf(this);
    const std::shared_ptr<UpdateService> service = service_;
    const std::shared_ptr<UpdateCancellation> cancellation = cancellation_;
    const UpdateArtifact artifact = *state().artifact;
    std::exception_ptr failure;
    try {
        // Thrown after `begin`, so an expired manifest is recorded as a failure of the
        // `downloading` step instead of a silent return.
        if (manifestExpired()) {
            throw UpdateFailure(updateCode::manifestExpired);
        }
        // Progress may be reported after the controller is gone, so the callback captures the
        // guard and not `this`.
        auto downloading = service->download(artifact, cancellation, [self](qint64 received, qint64 total) {
            if (self) {
                self->update([received, total](UpdateState& state) {
                    state.receivedBytes = received;
                    state.totalBytes = total;
                });
            }
        });
        const QString file = co_await std::move(downloading);
        if (!self) {
            co_return;
        }
        update([&file](UpdateState& state) {
            state.downloadedFile = file;
            state.phase = UpdatePhase::ready;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        failed(failure);
    }
}

QCoro::Task<> UpdateController::install(QString language, qint64 minimumBuild) {
    if (busy() || !state().artifact || !mounted()) {
        co_return;
    }
    // Not cancellable: `cancel` ignores this phase, and `failed` finds no token.
    begin(UpdatePhase::installing, false);
    const auto self = guardOf(this);
    const std::shared_ptr<UpdateService> service = service_;
    const UpdateArtifact artifact = *state().artifact;
    const std::optional<UpdateHost> host = state().host;
    const std::optional<QString> file = state().downloadedFile;
    std::exception_ptr failure;
    try {
        if (manifestExpired()) {
            throw UpdateFailure(updateCode::manifestExpired);
        }
        QString result;
        if (host && host->platform == kMacos) {
            auto opening = service->native().macosCheck(artifact);
            co_await std::move(opening);
            result = kMacosUpdaterOpened;
        } else {
            if (!file) {
                throw UpdateFailure(updateCode::notDownloaded);
            }
            auto installing = service->install(*file, artifact, language, minimumBuild);
            result = co_await std::move(installing);
        }
        if (!self) {
            co_return;
        }
        update([&result](UpdateState& state) {
            state.installResult = result;
            // A native error that arrived meanwhile keeps its failure.
            if (state.phase != UpdatePhase::failed) {
                // `permissionRequired` goes back to `ready`, which is not busy, so the same file
                // can be installed again; other results count as an opened installer.
                state.phase = result == kPermissionRequired ? UpdatePhase::ready : UpdatePhase::installerOpened;
            }
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        failed(failure);
    }
}

// Only requests the stop. The phase changes later, when the operation throws and `failed` sees the
// cancelled token.
void UpdateController::cancel() {
    const UpdatePhase phase = state().phase;
    if ((phase == UpdatePhase::downloading || phase == UpdatePhase::checking) && cancellation_) {
        cancellation_->cancel();
    }
}

void UpdateController::failed(const std::exception_ptr& error) {
    // Stopping a transfer can surface as an ordinary network error, so a cancelled token outweighs
    // the error's type. This path records no diagnostic.
    if ((cancellation_ && cancellation_->cancelled()) || isCancellation(error)) {
        update([](UpdateState& state) { state.phase = state.artifact ? UpdatePhase::paused : UpdatePhase::idle; });
        return;
    }
    const UpdateFailureClass chosen = classifyUpdateFailure(error);
    const std::optional<UpdateHost>& host = state().host;
    NetworkDiagnostic event = NetworkDiagnostic::local(chosen.code, chosen.errorType);
    event.at = clock_();
    // A native error can arrive before the first `begin`, when the stopwatch was never started and
    // has no meaningful elapsed time.
    event.elapsedMs = stopwatch_.isValid() ? stopwatch_.elapsed() : 0;
    event.status = chosen.status;
    event.osCode = chosen.osCode;
    if (host) {
        event.appVersion = host->version;
        event.buildNumber = QString::number(host->build);
        event.platform = host->platform.toLower();
    }
    std::optional<ErrorDetailsSnapshot> details;
    if (diagnostics_) {
        diagnostics_->add(event);
        details = ErrorDetailsSnapshot::fromEvent(event, *diagnostics_);
    }
    update([&chosen, &details](UpdateState& state) {
        state.errorCode = chosen.code;
        // Must run before `phase` is overwritten: a failure during `downloading` stores that step
        // first and only then becomes `failed`.
        state.failedStep = state.busy() ? std::optional<UpdatePhase>(state.phase) : std::nullopt;
        state.errorDetails = details;
        state.phase = UpdatePhase::failed;
    });
}

}  // namespace verdane
