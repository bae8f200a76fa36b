/*
 * Checks drafts and their attachments by throwing on the first rule that fails, so a plain return
 * means the input was accepted. Sizes and texts are read through attachmentByteSize and
 * attachmentText, which turn a missing or mistyped field into 0 or an empty string instead of
 * failing. The checks see nothing but their arguments, so a caller passes the full current
 * attachment list each time.
 */
#include "features/messages/domain/message_validation.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

UserApiException messageRefusal(const char* message) { return UserApiException(QString::fromUtf8(message)); }

}  // namespace

qint64 attachmentByteSize(const Json& attachment) {
    if (!attachment.is_object()) {
        return 0;
    }
    const auto size = attachment.find("byteSize");
    if (size == attachment.end() || !size->is_number()) {
        return 0;
    }
    if (size->is_number_integer()) {
        return size->get<qint64>();
    }
    // A fractional size is cut toward zero: 1024.9 counts as 1024.
    return static_cast<qint64>(std::trunc(size->get<double>()));
}

QString attachmentText(const Json& attachment, const char* key) {
    if (!attachment.is_object()) {
        return {};
    }
    const auto value = attachment.find(key);
    return value != attachment.end() && value->is_string() ? json::toQt(value->get<std::string>()) : QString();
}

bool listsAttachmentNamed(const std::vector<Json>& attachments, const QString& fileName) {
    return std::any_of(attachments.begin(), attachments.end(),
                       [&](const Json& attachment) { return attachmentText(attachment, "filename") == fileName; });
}

void checkAttachmentRoom(qint64 size, const std::vector<Json>& attachments, const std::optional<Json>& usage) {
    // Wrapping the value as a byteSize gives it the same lenient reading as an attachment. A null
    // or text remainingBytes therefore means room for 0 bytes, while an absent key skips this
    // check altogether.
    if (usage && usage->contains("remainingBytes") &&
        size > attachmentByteSize(Json{{"byteSize", (*usage)["remainingBytes"]}})) {
        throw messageRefusal("附件空间不足，请先清理未使用的附件");
    }
    qint64 listed = size;
    for (const Json& attachment : attachments) {
        listed += attachmentByteSize(attachment);
    }
    if (listed > kMessageAttachmentsTotalBytes) {
        throw messageRefusal("附件总计不能超过 20 MiB");
    }
}

void checkReportRoom(qint64 size, const std::vector<Json>& attachments) {
    qint64 total = size;
    for (const Json& attachment : attachments) {
        total += attachmentByteSize(attachment);
    }
    // The report is not in the list yet, hence >= here: 7 listed attachments leave room for it, 8
    // do not. validateMessage gets the complete list and compares with > instead.
    if (attachments.size() >= std::size_t(kMessageAttachmentLimit) || total > kMessageAttachmentsTotalBytes) {
        throw messageRefusal("最多 8 个附件，合计不超过 20 MiB");
    }
}

void validateMessage(const QString& body, const std::vector<Json>& attachments,
                     const std::optional<QString>& subject) {
    // Trimming only decides emptiness; the length counts the body as given, outer spaces included.
    if (body.trimmed().isEmpty() || body.size() > kMessageBodyLimit) {
        throw messageRefusal("正文需为 1～50000 字符");
    }
    if (subject && (subject->trimmed().isEmpty() || subject->size() > kMessageSubjectLimit)) {
        throw messageRefusal("主题需为 1～150 字符");
    }
    // A match needs a letter after the bracket and a closing > later on, so "<b>" and "</ p>" are
    // refused while "1 < 2" passes.
    static const QRegularExpression htmlTag(QStringLiteral("<\\s*/?\\s*[a-zA-Z][^>]*>"));
    if (htmlTag.match(body).hasMatch()) {
        throw messageRefusal("请使用 Markdown，不要使用 HTML 标签");
    }
    QSet<QString> mediaIds;
    qint64 total = 0;
    for (const Json& attachment : attachments) {
        // Equal ids collapse in the set, which makes it smaller than the list. Attachments without
        // a mediaId all read as "", so two of them count as duplicates.
        mediaIds.insert(attachmentText(attachment, "mediaId"));
        total += attachmentByteSize(attachment);
    }
    if (attachments.size() > kMessageAttachmentLimit || mediaIds.size() != qsizetype(attachments.size()) ||
        total > kMessageAttachmentsTotalBytes) {
        throw messageRefusal("最多 8 个附件，合计不超过 20 MiB");
    }
    static const QRegularExpression reference(QStringLiteral("attachment:([A-Za-z0-9-]+)"));
    // next() is what advances the iterator, so it must be called exactly once per round.
    for (auto match = reference.globalMatch(body); match.hasNext();) {
        if (!mediaIds.contains(match.next().captured(1))) {
            throw messageRefusal("正文引用了未添加的附件");
        }
    }
}

bool definitelyRejected(const UserApiException& error) {
    const std::optional<int>& status = error.statusCode();
    // Without a status the outcome is unknown, and a 5xx does not settle it either; both leave the
    // request open for a replay.
    if (!status || *status < 400 || *status > 499) {
        return false;
    }
    static const QSet<QString> undecided{QStringLiteral("CLIENT_REQUEST_IN_PROGRESS"),
                                         QStringLiteral("CLIENT_REQUEST_CONFLICT"),
                                         QStringLiteral("OFFLINE_RECORD_ID_CONFLICT")};
    // A 4xx without any error code counts as definite.
    return !error.errorCode() || !undecided.contains(*error.errorCode());
}

}  // namespace verdane
