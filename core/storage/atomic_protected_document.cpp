/*
 * Stores a JSON document as base64 chunks under a fresh id, with a ".head" entry that names the
 * current chunk set and a ".writing" journal that covers a write in progress. A write stores the
 * journal, the new chunks and then the head, and removes the old chunks and the journal last; the
 * head is the moment the new document takes effect. Reads and writes first run recover(), which
 * uses the journal to finish or undo an interrupted write. read(), write(), version() and
 * replaceDamaged() enter through locked(); the steps behind them rely on that and take no lock
 * themselves.
 */
#include "core/storage/atomic_protected_document.h"

#include "core/error/data_format_exception.h"
#include "core/platform/settled.h"
#include "core/storage/protected_storage_service.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

namespace verdane {
namespace {

using Head = AtomicProtectedDocument::Head;

// Gives nullopt for a head of any wrong shape and leaves it to the caller whether that means
// damage.
std::optional<Head> parseHead(const Json& value) {
    static const QRegularExpression idPattern =
        anchoredExpression(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto id = value.find("id");
    const auto count = value.find("count");
    const auto bytes = value.find("bytes");
    if (id == value.end() || count == value.end() || bytes == value.end() || !id->is_string() ||
        !count->is_number_integer() || !bytes->is_number_integer()) {
        return std::nullopt;
    }
    Head head;
    head.id = json::toQt(id->get<std::string>());
    const qint64 chunks = count->get<std::int64_t>();
    head.bytes = bytes->get<std::int64_t>();
    // The limits are checked on the 64-bit values, before the count is narrowed to int, and they
    // bound how many chunk reads a stored head can cause.
    if (!idPattern.match(head.id).hasMatch() || chunks <= 0 || chunks > AtomicProtectedDocument::maxChunks ||
        head.bytes <= 0 ||
        head.bytes > qint64(AtomicProtectedDocument::maxChunks) * AtomicProtectedDocument::chunkLength) {
        return std::nullopt;
    }
    head.count = int(chunks);
    return head;
}

Json headJson(const Head& head) {
    return Json{{"id", json::toStd(head.id)}, {"count", head.count}, {"bytes", head.bytes}};
}

// Damage has its own exception type, so replaceSteps() can tell it from a store that merely
// failed.
[[noreturn]] void damaged() { throw AuthStorageCorruption(); }

}  // namespace

AtomicProtectedDocument::AtomicProtectedDocument(std::shared_ptr<StorageService> store, QString key)
    : store_(std::move(store)), key_(std::move(key)) {}

template <typename Step>
auto AtomicProtectedDocument::locked(Step step) -> std::invoke_result_t<Step&, AtomicProtectedDocument&> {
    // The operation works on a shared copy of this object, so the caller may drop the original
    // while the task runs.
    return runLocked(std::make_shared<AtomicProtectedDocument>(*this), std::move(step));
}

template <typename Step>
auto AtomicProtectedDocument::runLocked(std::shared_ptr<AtomicProtectedDocument> document, Step step)
    -> std::invoke_result_t<Step&, AtomicProtectedDocument&> {
    using Result = typename detail::TaskResult<std::invoke_result_t<Step&, AtomicProtectedDocument&>>::type;
    // A store of another kind offers no lock, and the step then runs directly.
    auto* protectedStore = dynamic_cast<ProtectedStorageService*>(document->store_.get());
    // The document and step parameters stay in this coroutine's frame until the step has ended, so
    // the reference handed to the step remains valid.
    auto running = protectedStore != nullptr
                       ? protectedStore->withAuthDocumentLock([document, step] { return step(*document); })
                       : step(*document);
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(running);
    } else {
        co_return co_await std::move(running);
    }
}

QCoro::Task<std::optional<Json>> AtomicProtectedDocument::read() {
    return locked([](AtomicProtectedDocument& document) { return document.readSteps(); });
}

QCoro::Task<> AtomicProtectedDocument::write(Json document) {
    return locked([json = std::move(document)](AtomicProtectedDocument& self) { return self.writeSteps(json); });
}

QCoro::Task<> AtomicProtectedDocument::writeSteps(Json document) {
    // Recovery comes before the new journal, which would overwrite the old one and lose the ids it
    // names. If recovery or the head reports damage, the write stops here; replacing a damaged
    // document is left to replaceDamaged().
    auto recovering = recover();
    co_await std::move(recovering);
    auto heading = readHead();
    std::optional<Head> previous = co_await std::move(heading);
    auto writing = innerWrite(std::move(document), previous, false);
    co_await std::move(writing);
}

QCoro::Task<DocumentVersion> AtomicProtectedDocument::version() {
    return locked([](AtomicProtectedDocument& document) { return document.readVersion(); });
}

QCoro::Task<bool> AtomicProtectedDocument::replaceDamaged(Json document, DocumentVersion expected) {
    return locked([json = std::move(document), expected = std::move(expected)](AtomicProtectedDocument& self) {
        return self.replaceSteps(json, expected);
    });
}

// Replaces the document only if it is still the version the caller saw and is really damaged;
// false means nothing was replaced. Store errors other than damage pass through, so a failed read
// is not taken for corruption.
QCoro::Task<bool> AtomicProtectedDocument::replaceSteps(Json document, DocumentVersion expected) {
    auto before = readVersion();
    if (co_await std::move(before) != expected) {
        co_return false;
    }
    bool corrupt = false;
    try {
        auto reading = readSteps();
        co_await std::move(reading);
    } catch (const AuthStorageCorruption&) {
        corrupt = true;
    }
    if (!corrupt) {
        co_return false;
    }
    // Compared again because readSteps() runs recover(), which may itself have changed the
    // entries.
    auto after = readVersion();
    if (co_await std::move(after) != expected) {
        co_return false;
    }
    std::optional<Head> previous;
    try {
        auto heading = readHead();
        previous = co_await std::move(heading);
    } catch (const AuthStorageCorruption&) {
        // Without a readable head the old chunks' id is unknown, so the journal records no
        // previous set and none is removed.
        previous.reset();
    }
    auto writing = innerWrite(document, previous, true);
    co_await std::move(writing);
    co_return true;
}

QString AtomicProtectedDocument::chunkKey(const QString& id, int index) const {
    return key_ + QLatin1Char('.') + id + QLatin1Char('.') + QString::number(index);
}

QCoro::Task<std::optional<QString>> AtomicProtectedDocument::text(QString key) {
    auto reading = store_->get<QString>(std::move(key));
    co_return co_await std::move(reading);
}

// Takes the raw texts without parsing or recovering, so a damaged document has a version too.
QCoro::Task<DocumentVersion> AtomicProtectedDocument::readVersion() {
    DocumentVersion version;
    auto head = text(key_ + QStringLiteral(".head"));
    version.head = co_await std::move(head);
    auto journal = text(key_ + QStringLiteral(".writing"));
    version.journal = co_await std::move(journal);
    co_return version;
}

// A missing entry means that no document exists and gives nullopt; an entry that is there but does
// not parse is damage.
QCoro::Task<std::optional<Head>> AtomicProtectedDocument::readHead() {
    auto reading = text(key_ + QStringLiteral(".head"));
    std::optional<QString> stored = co_await std::move(reading);
    if (!stored) {
        co_return std::nullopt;
    }
    auto parsed = json::parse(*stored);
    std::optional<Head> head = parsed ? parseHead(*parsed) : std::nullopt;
    if (!head) {
        damaged();
    }
    co_return head;
}

QCoro::Task<Json> AtomicProtectedDocument::readPayload(Head head) {
    QString encoded;
    for (int i = 0; i < head.count; ++i) {
        auto reading = text(chunkKey(head.id, i));
        std::optional<QString> chunk = co_await std::move(reading);
        // innerWrite() never stores an empty or longer chunk, so either one is damage, as is a gap
        // in the sequence.
        if (!chunk || chunk->isEmpty() || chunk->size() > chunkLength) {
            damaged();
        }
        encoded += *chunk;
    }
    auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test refuses missing padding, which the decoder alone would accept. The decoded
    // size must equal the head's byte count, which catches a shortened chunk that is still valid
    // base64.
    if (!decoded || encoded.size() % 4 != 0 || decoded.decoded.size() != head.bytes) {
        damaged();
    }
    // Stateless makes a character cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString textForm = utf8(decoded.decoded);
    if (utf8.hasError()) {
        damaged();
    }
    auto document = json::parse(textForm);
    if (!document || !document->is_object()) {
        damaged();
    }
    co_return std::move(*document);
}

QCoro::Task<std::optional<Json>> AtomicProtectedDocument::readSteps() {
    auto recovering = recover();
    co_await std::move(recovering);
    auto heading = readHead();
    std::optional<Head> head = co_await std::move(heading);
    if (!head) {
        co_return std::nullopt;
    }
    auto reading = readPayload(*head);
    co_return co_await std::move(reading);
}

// The journal outlives this loop, so after an interruption recover() starts the removal again from
// index 0.
QCoro::Task<> AtomicProtectedDocument::removeChunks(Head head) {
    for (int i = 0; i < head.count; ++i) {
        auto removing = store_->remove(chunkKey(head.id, i));
        co_await std::move(removing);
    }
}

// Settles an interrupted write by comparing the head with the two sets the journal names. Without
// a journal there is nothing to do.
QCoro::Task<> AtomicProtectedDocument::recover() {
    auto journalReading = text(key_ + QStringLiteral(".writing"));
    std::optional<QString> journalText = co_await std::move(journalReading);
    if (!journalText) {
        co_return;
    }
    auto heading = readHead();
    std::optional<Head> head = co_await std::move(heading);

    // Which chunk set the interrupted write leaves behind; nullopt is damage.
    std::optional<std::optional<Head>> discard;
    auto journal = json::parse(*journalText);
    if (journal && journal->is_object() && journal->contains("next") && journal->contains("previous")) {
        std::optional<Head> next = parseHead((*journal)["next"]);
        const Json& previousJson = (*journal)["previous"];
        std::optional<Head> previous = previousJson.is_null() ? std::nullopt : parseHead(previousJson);
        const bool previousValid = previousJson.is_null() || previous.has_value();
        const auto repairIt = journal->find("repair");
        const bool repair = repairIt != journal->end() && repairIt->is_boolean() && repairIt->get<bool>();
        const std::optional<QString> headId = head ? std::optional(head->id) : std::nullopt;
        const std::optional<QString> previousId = previous ? std::optional(previous->id) : std::nullopt;
        // A repair with no head at all is not accepted as "no document yet", since a repair starts
        // from a damaged one. Equal ids for both sets would not show which one to remove.
        if (next && previousValid && !(repair && !head) && previousId != std::optional(next->id)) {
            // With previous A and next B, head B means the write took effect and A goes; head A
            // means it did not and B goes. Any other head leaves discard unset. In a first write
            // both the head and previous are absent, which compare equal, so the new chunks go.
            if (headId == next->id) {
                discard = previous;
            } else if (headId == previousId) {
                discard = next;
            }
        }
    }

    if (discard) {
        if (head) {
            // The set that stays must read completely before the other is removed; if it does not,
            // the exception leaves both sets and the journal in place.
            auto checking = readPayload(*head);
            co_await std::move(checking);
        }
        if (*discard) {
            auto removing = removeChunks(**discard);
            co_await std::move(removing);
        }
    } else {
        if (!head) {
            damaged();
        }
        // The journal cannot be relied on here, but a head whose payload reads completely is
        // enough to keep the document and drop the journal.
        auto checking = readPayload(*head);
        co_await std::move(checking);
    }
    // Last, because the journal holds the ids needed to repeat the removal.
    auto removing = store_->remove(key_ + QStringLiteral(".writing"));
    co_await std::move(removing);
}

QCoro::Task<> AtomicProtectedDocument::innerWrite(Json document, std::optional<Head> previous, bool repair) {
    const std::string textForm = document.dump();
    const QByteArray encoded = QByteArray(textForm.data(), qsizetype(textForm.size())).toBase64();
    // Rounds up: chunkLength + 1 characters give two chunks.
    const qsizetype count = (encoded.size() + chunkLength - 1) / chunkLength;
    if (count < 1 || count > maxChunks) {
        // Thrown before anything is stored, so the old document stays as it was.
        throw FormatException(QStringLiteral("安全存储容量不足"));
    }
    // The new id keeps these chunks apart from the current ones, which remain readable until the
    // head changes. The byte count is the size before base64: {"a":1} counts 7, though its encoded
    // form has 12 characters.
    Head next{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), int(count), qint64(textForm.size())};

    Json journal = {{"previous", previous ? headJson(*previous) : Json(nullptr)}, {"next", headJson(next)}};
    if (repair) {
        journal["repair"] = true;
    }
    // Stored before the first chunk, so that chunks left by a failure can be found by their id.
    auto journaling = store_->set(key_ + QStringLiteral(".writing"), json::dump(journal));
    co_await std::move(journaling);

    for (int i = 0; i < next.count; ++i) {
        auto chunk = store_->set(chunkKey(next.id, i),
                                 QString::fromLatin1(encoded.mid(qsizetype(i) * chunkLength, chunkLength)));
        co_await std::move(chunk);
    }

    // Settled rather than thrown, so that the stored head can be looked at before the outcome is
    // decided.
    auto heading = settled(store_->set(key_ + QStringLiteral(".head"), json::dump(headJson(next))));
    const Settled<void> headed = co_await std::move(heading);
    if (headed.error) {
        // The write may have landed even though the store reported a failure.
        auto again = text(key_ + QStringLiteral(".head"));
        std::optional<QString> stored = co_await std::move(again);
        auto parsed = stored ? json::parse(*stored) : std::nullopt;
        std::optional<Head> current = parsed ? parseHead(*parsed) : std::nullopt;
        // Only a head with the new id counts as success; otherwise the store's first error is
        // passed on and the journal stays for recover().
        if (!current || current->id != next.id) {
            std::rethrow_exception(headed.error);
        }
    }

    // The new document is already current, so a failed clean-up must not make the write look
    // failed. The old chunks go before the journal that names them.
    try {
        if (previous) {
            auto removing = removeChunks(*previous);
            co_await std::move(removing);
        }
        auto removing = store_->remove(key_ + QStringLiteral(".writing"));
        co_await std::move(removing);
    } catch (...) {
        // Left to the next recovery.
    }
}

}  // namespace verdane
