/*
 * Turns a practice request into a JSON record and such a record back into a call on the user API.
 * practicePendingRecord writes five members, of which sendPracticeRecord reads method, path,
 * headers and body. The requestId reaches the service only inside the stored Idempotency-Key
 * header, so sending the same record twice carries the same key. Ordinary bodies go out as stored,
 * while the import path turns its body into a form.
 */
#include "features/practice/infrastructure/practice_request_record.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_request_paths.h"
#include "features/practice/infrastructure/practice_collections.h"

namespace verdane {

PendingRecordPolicy practiceRequestPolicy() { return {.collection = practice_collection::pendingRequests}; }

Json practicePendingRecord(const QString& method, const QString& path, const QString& requestId,
                           std::optional<Json> body, std::optional<qint64> version) {
    Json headers = Json::object();
    headers["Idempotency-Key"] = json::toStd(requestId);
    // Header values are stored as text, version 7 as "7", because sendPracticeRecord skips values
    // that are not strings.
    if (version) {
        headers["If-Match"] = json::toStd(QString::number(*version));
    }
    Json record = Json::object();
    // Room for every member first: a member list that grew would copy the body
    // (its names are const, so its elements are copied, not moved).
    record.get_ref<Json::object_t&>().reserve(5);
    record["method"] = json::toStd(method);
    record["path"] = json::toStd(path);
    // Without a body the member is still written, as null, so the record has the same five members
    // in either case.
    record["body"] = body ? std::move(*body) : Json();
    record["headers"] = std::move(headers);
    record["requestId"] = json::toStd(requestId);
    return record;
}

// A plain function that returns the API's task. Made a coroutine, it would deliver the exceptions
// below only through the task, and record could dangle after a suspension.
QCoro::Task<Json> sendPracticeRecord(const UserApi& api, const Json& record) {
    const QString method = practice_json::requiredText(record, "method");
    const QString path = practice_json::requiredText(record, "path");
    UserApiRequest request;
    // Missing headers, or headers that are not an object, are tolerated: the request then goes out
    // with none from the record.
    if (const Json* headers = practice_json::present(record, "headers"); headers != nullptr && headers->is_object()) {
        for (const auto& [name, value] : headers->items()) {
            if (value.is_string()) {
                request.headers.set(json::toQt(name), json::toQt(value.get<std::string>()));
            }
        }
    }
    const Json* body = practice_json::present(record, "body");
    if (path == practiceImportFilePath) {
        const Json* text = body != nullptr ? practice_json::present(*body, "json") : nullptr;
        if (text == nullptr || !text->is_string()) {
            throw DataFormatException(QStringLiteral("缺少导入文件内容"), DataOperation::pendingRecord);
        }
        MultipartForm form;
        form.addFile({.name = QStringLiteral("file"),
                      .fileName = QStringLiteral("practice.json"),
                      .contentType = QStringLiteral("application/json"),
                      .content = QByteArray::fromStdString(text->get_ref<const std::string&>())});
        request.form = std::move(form);
        // The service answers with the whole imported version, which nothing here reads.
        request.dataUnread = true;
    } else if (body != nullptr) {
        request.body = *body;
    }
    return api.request(method, path, std::move(request));
}

}  // namespace verdane
