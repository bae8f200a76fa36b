#include "features/checkins/application/checkin_draft_writer.h"

#include "core/database/account_document_store.h"
#include "core/di/guard.h"

#include <QCoroSignal>

namespace verdane {

CheckinDraftWriter::CheckinDraftWriter(std::shared_ptr<AccountDocumentStore> store, QString key,
                                       std::function<void()> onFailure)
    : store_(std::move(store)), key_(std::move(key)), onFailure_(std::move(onFailure)) {}

const QString& CheckinDraftWriter::collection() {
    static const QString name = QStringLiteral("checkin.session.drafts.v1");
    return name;
}

void CheckinDraftWriter::write(Json document) {
    queued_.push_back(std::move(document));
    asked_ += 1;
    if (!writing_) {
        drain().then([] {});
    }
}

QCoro::Task<> CheckinDraftWriter::writesDone() {
    const auto self = guardOf(this);
    const qint64 target = asked_;
    while (self && done_ < target) {
        auto written = qCoro(this, &CheckinDraftWriter::written);
        co_await std::move(written);
    }
}

void CheckinDraftWriter::writeLast(Json document) {
    store_->put(collection(), key_, std::move(document)).then([] {}, [](const std::exception&) {});
}

QCoro::Task<> CheckinDraftWriter::drain() {
    const auto self = guardOf(this);
    writing_ = true;
    const std::shared_ptr<AccountDocumentStore> store = store_;
    const QString key = key_;
    while (!queued_.empty()) {
        Json document = std::move(queued_.front());
        queued_.pop_front();
        bool failed = false;
        try {
            auto writing = store->put(collection(), key, std::move(document));
            co_await std::move(writing);
        } catch (...) {
            failed = true;
        }
        if (!self) {
            co_return;
        }
        if (failed && onFailure_) {
            onFailure_();
        }
        done_ += 1;
        Q_EMIT written();
    }
    writing_ = false;
}

}  // namespace verdane
