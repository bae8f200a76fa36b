#include "features/messages/application/message_compose_controller.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/error/platform_errors.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/utils/one_shot_timers.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/domain/message_validation.h"

namespace verdane {
namespace {

constexpr std::chrono::milliseconds kDraftDelay{400};

}  // namespace

MessageComposeController::MessageComposeController(ProviderContainer& container, MessageComposeOpening opening)
    : StateNotifier(MessageComposeState{}), container_(container), opening_(std::move(opening)) {
    repository_ = container_.read(communicationRepositoryProvider);
    timers_ = container_.read(messagesTimersProvider);
    // A report made for another account than this one is not attached.
    if (opening_.diagnostic && opening_.diagnosticUserId == repository_->userId()) {
        update([&](MessageComposeState& s) { s.diagnostic = opening_.diagnostic; });
    }
}

MessageComposeController::~MessageComposeController() = default;

QString MessageComposeController::key() const {
    if (opening_.draftId) {
        return *opening_.draftId;
    }
    return QStringLiteral("message:") + opening_.threadId.value_or(QStringLiteral("new"));
}

bool MessageComposeController::canAddAttachment() const {
    return !locked() && state().attachments.size() < std::size_t(kMessageAttachmentLimit);
}

bool MessageComposeController::diagnosticUploaded() const {
    return state().diagnostic && listsAttachmentNamed(attachmentRecords(state().attachments), state().diagnostic->fileName());
}

bool MessageComposeController::canSend() const {
    const bool bodyFilled = !state().body.trimmed().isEmpty();
    if (opening_.inlineMode) {
        return !state().busy && bodyFilled;
    }
    const bool subjectFilled = !newConversation() || !state().subject.trimmed().isEmpty();
    return !state().busy && bodyFilled && subjectFilled;
}

void MessageComposeController::fail(std::exception_ptr failure) {
    update([&](MessageComposeState& s) { s.errorText = verdane::errorText(failure); });
}

QCoro::Task<> MessageComposeController::restore(QString reportBody) {
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const bool hasSubject = newConversation() && !opening_.inlineMode;
    try {
        auto reading = repository->pending(key());
        const std::optional<Json> record = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        update([&](MessageComposeState& s) {
            if (hasSubject) {
                s.subject = opening_.initialSubject.value_or(QString());
            }
            if (s.diagnostic) {
                s.body = reportBody;
            }
            if (record) {
                s.recovering = record->contains("request");
                s.rejected = record->value("rejected", false) == true;
                const Json source = s.recovering ? (*record)["request"].value("body", Json::object())
                                                 : record->value("draft", Json::object());
                if (hasSubject) {
                    s.subject = attachmentText(source, "subject");
                }
                s.body = attachmentText(source, "bodyMarkdown");
                for (MessageAttachment& attachment : MessageAttachment::listFromJson(record->value("attachments", Json()))) {
                    s.attachments.push_back(std::move(attachment));
                }
                s.diagnostic = SupportDiagnostic::restore(record->value("diagnostic", Json()));
            }
            ++s.textsSerial;
        });
    } catch (const std::exception&) {
        if (!self) {
            co_return;
        }
        fail(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    update([](MessageComposeState& s) { s.busy = false; });
    auto usage = refreshUsage();
    co_await std::move(usage);
}

QCoro::Task<> MessageComposeController::refreshUsage() {
    const auto self = guardOf(this);
    try {
        auto reading = repository_->attachmentUsage();
        AttachmentUsage usage = AttachmentUsage::fromJson(co_await std::move(reading));
        if (self) {
            update([&](MessageComposeState& s) { s.usage = std::move(usage); });
        }
    } catch (...) {
    }
}

void MessageComposeController::setSubject(QString subject) {
    update([&](MessageComposeState& s) { s.subject = std::move(subject); });
    scheduleDraft();
}

void MessageComposeController::setBody(QString body) {
    update([&](MessageComposeState& s) { s.body = std::move(body); });
    scheduleDraft();
}

void MessageComposeController::scheduleDraft() {
    const auto self = guardOf(this);
    draftTimer_ = timers_->start(kDraftDelay, [self] {
        if (self) {
            self->persistDraft();
        }
    });
}

Json MessageComposeController::draftValue() const {
    Json value{{"draft", {{"subject", json::toStd(state().subject)}, {"bodyMarkdown", json::toStd(state().body)}}},
               {"attachments", Json(attachmentRecords(state().attachments))}};
    if (state().diagnostic) {
        value["diagnostic"] = state().diagnostic->toJson();
    }
    return value;
}

void MessageComposeController::persistDraft() {
    if (state().recovering || state().busy) {
        return;
    }
    const auto self = guardOf(this);
    SerialWrites::Write write = [repository = repository_, draftKey = key(), record = draftValue()] {
        return repository->remember(draftKey, record);
    };
    draftWrites_.post(std::move(write), [self](std::exception_ptr failure) {
        if (failure && self) {
            self->fail(failure);
        }
    });
}

void MessageComposeController::close() {
    draftTimer_.reset();
    persistDraft();
}

QCoro::Task<> MessageComposeController::upload() {
    if (locked()) {
        co_return;
    }
    persistDraft();
    const auto self = guardOf(this);
    const Json texts = draftValue()["draft"];
    const std::optional<SupportDiagnostic> diagnostic = state().diagnostic;
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const std::shared_ptr<FeatureFileService> files = container_.read(featureFileServiceProvider);
    const QString draftKey = key();
    update([](MessageComposeState& s) {
        s.busy = true;
        s.errorText.clear();
    });
    try {
        auto picking = files->pickMessageAttachment();
        const std::optional<PickedAttachment> picked = co_await std::move(picking);
        if (picked && self) {
            auto reading = repository->attachmentUsage();
            Json usage = co_await std::move(reading);
            if (!self) {
                co_return;
            }
            update([&](MessageComposeState& s) { s.usage = AttachmentUsage::fromJson(usage); });
            checkAttachmentRoom(picked->bytes.size(), attachmentRecords(state().attachments), usage);
            auto uploading = repository->uploadAttachment(picked->bytes, picked->fileName);
            MessageAttachment uploaded = MessageAttachment::fromJson(co_await std::move(uploading));
            if (!self) {
                co_return;
            }
            update([&](MessageComposeState& s) { s.attachments.push_back(std::move(uploaded)); });
            auto waiting = draftWrites_.settled();
            co_await std::move(waiting);
            Json record{{"draft", texts}};
            if (diagnostic) {
                record["diagnostic"] = diagnostic->toJson();
            }
            record["attachments"] = Json(self ? attachmentRecords(self->state().attachments) : std::vector<Json>{});
            auto remembering = repository->remember(draftKey, record);
            co_await std::move(remembering);
            try {
                auto again = repository->attachmentUsage();
                AttachmentUsage fresh = AttachmentUsage::fromJson(co_await std::move(again));
                if (self) {
                    update([&](MessageComposeState& s) { s.usage = std::move(fresh); });
                }
            } catch (...) {
            }
        }
    } catch (...) {
        if (self) {
            fail(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    update([](MessageComposeState& s) { s.busy = false; });
    persistDraft();
}

QCoro::Task<> MessageComposeController::removeAttachment(int index) {
    if (locked() || index < 0 || index >= int(state().attachments.size())) {
        co_return;
    }
    const auto self = guardOf(this);
    const MessageAttachment attachment = state().attachments[index];
    update([](MessageComposeState& s) { s.busy = true; });
    try {
        auto removing = repository_->deleteAttachment(attachment.mediaId());
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
        update([&](MessageComposeState& s) {
            std::erase(s.attachments, attachment);
            if (s.diagnostic && attachment.fileName() == s.diagnostic->fileName()) {
                s.diagnostic.reset();
            }
        });
        if (!opening_.inlineMode) {
            try {
                auto reading = repository_->attachmentUsage();
                AttachmentUsage usage = AttachmentUsage::fromJson(co_await std::move(reading));
                if (self) {
                    update([&](MessageComposeState& s) { s.usage = std::move(usage); });
                }
            } catch (...) {
            }
        }
    } catch (...) {
        if (self) {
            fail(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    update([](MessageComposeState& s) { s.busy = false; });
    persistDraft();
}

void MessageComposeController::attachDiagnostic() {
    if (locked()) {
        return;
    }
    try {
        const SupportDiagnostic recent = SupportDiagnostic::recent(*container_.read(diagnosticStoreProvider));
        update([&](MessageComposeState& s) { s.diagnostic = recent; });
    } catch (...) {
        fail(std::current_exception());
    }
    persistDraft();
}

void MessageComposeController::removeDiagnostic() {
    update([](MessageComposeState& s) { s.diagnostic.reset(); });
    persistDraft();
}

void MessageComposeController::returnToEditing() {
    if (state().busy) {
        return;
    }
    tasks_.start(repository_->forget(key()));
    update([](MessageComposeState& s) {
        s.recovering = false;
        s.rejected = false;
    });
    persistDraft();
}

QCoro::Task<std::optional<QString>> MessageComposeController::send() {
    if (state().busy) {
        co_return std::nullopt;
    }
    if (state().body.trimmed().isEmpty()) {
        update([](MessageComposeState& s) { s.errorText = QStringLiteral("请填写消息内容"); });
        co_return std::nullopt;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const QString journalKey = key();
    const std::optional<QString> subject =
        opening_.threadId ? std::nullopt
                          : std::optional<QString>(opening_.inlineMode ? QString() : state().subject);
    draftTimer_.reset();
    update([](MessageComposeState& s) {
        s.busy = true;
        s.errorText.clear();
    });
    try {
        auto waiting = draftWrites_.settled();
        co_await std::move(waiting);
        if (!self) {
            co_return std::nullopt;
        }
        if (!state().recovering) {
            auto remembering = repository->remember(journalKey, draftValue());
            co_await std::move(remembering);
            if (!self) {
                co_return std::nullopt;
            }
            if (state().diagnostic && !diagnosticUploaded()) {
                // The message that will be sent is checked before anything is uploaded.
                const QString willSend =
                    opening_.contextLine ? *opening_.contextLine + u'\n' + state().body : state().body;
                validateMessage(willSend, attachmentRecords(state().attachments), subject);
                const SupportDiagnostic diagnostic = *state().diagnostic;
                checkReportRoom(diagnostic.bytes().size(), attachmentRecords(state().attachments));
                auto uploading = repository->uploadAttachment(diagnostic.bytes(), diagnostic.fileName());
                MessageAttachment report = MessageAttachment::fromJson(co_await std::move(uploading));
                if (!self) {
                    co_return std::nullopt;
                }
                update([&](MessageComposeState& s) { s.attachments.push_back(std::move(report)); });
                auto keeping = repository->remember(journalKey, draftValue());
                co_await std::move(keeping);
                if (!self) {
                    co_return std::nullopt;
                }
            }
        }
        QString body = state().body;
        if (!state().recovering && opening_.contextLine) {
            body = *opening_.contextLine + u'\n' + body;
        }
        auto sending = repository->sendMessage(journalKey, attachmentRecords(state().attachments), body, subject, opening_.threadId);
        const Json answer = co_await std::move(sending);
        if (!self) {
            co_return std::nullopt;
        }
        const QString threadId = attachmentText(answer, "threadId");
        if (opening_.inlineMode) {
            update([](MessageComposeState& s) {
                s.body.clear();
                ++s.textsSerial;
                s.attachments.clear();
                s.diagnostic.reset();
                s.busy = false;
                s.recovering = false;
                s.rejected = false;
            });
            container_.invalidate(notificationUnreadProvider);
            co_return threadId;
        }
        // Still busy: the closing composer writes no draft back.
        update([&](MessageComposeState& s) { s.sentThreadId = threadId; });
        co_return threadId;
    } catch (...) {
        if (self) {
            fail(std::current_exception());
        }
    }
    if (!self) {
        co_return std::nullopt;
    }
    bool recovering = false;
    bool rejected = false;
    try {
        auto reading = repository->pending(journalKey);
        const std::optional<Json> record = co_await std::move(reading);
        if (record) {
            recovering = record->contains("request");
            rejected = record->value("rejected", false) == true;
        }
    } catch (...) {
        if (self) {
            recovering = state().recovering;
            rejected = state().rejected;
        }
    }
    if (!self) {
        co_return std::nullopt;
    }
    update([&](MessageComposeState& s) {
        s.recovering = recovering;
        s.rejected = rejected;
        s.busy = false;
    });
    co_return std::nullopt;
}

}  // namespace verdane
