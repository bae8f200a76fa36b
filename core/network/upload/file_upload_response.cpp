/*
 * Copies four known keys out of a parsed upload answer, testing each value's type before reading
 * it, so that a malformed answer yields success = false and null strings rather than an exception.
 */
#include "core/network/upload/file_upload_response.h"

namespace verdane {
namespace {

QString textOf(const Json& body, const char* key) {
    auto found = body.find(key);
    return found != body.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

FileUploadResponse FileUploadResponse::fromJson(const Json& body) {
    FileUploadResponse response;
    if (!body.is_object()) {
        return response;
    }
    auto success = body.find("success");
    // The string "true" or the number 1 leaves success false.
    response.success = success != body.end() && success->is_boolean() && success->get<bool>();
    response.message = textOf(body, "message");
    response.fileUrl = textOf(body, "fileUrl");
    response.objectName = textOf(body, "objectName");
    return response;
}

}  // namespace verdane
