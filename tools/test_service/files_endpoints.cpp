// The media storage of the service: uploads of action images and avatars as
// multipart forms, signed URLs, deletes, and the media host that serves the
// stored files. Answers are flat objects, not envelopes.
//
// State "files": {"objects": {name: {"bucket", "fileName", "contentType", "base64"}},
//                 "uploads": count, "failUploads": [ordinals, 1-based],
//                 "failDeletes": [file names whose objects refuse to be deleted]}
#include "base64.h"
#include "endpoint_registry.h"
#include "serials.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// The default dump() is strict and throws on a string that is not valid UTF-8, so the body's texts
// must be valid.
Answer flat(int status, Json body) {
    Answer answer;
    answer.status = status;
    answer.body = body.dump();
    return answer;
}

// A missing or null list counts as empty. Values are compared as JSON, so the number 2 matches 2
// but not "2".
bool listed(const Json& list, const Json& value) {
    return list.is_array() && std::find(list.begin(), list.end(), value) != list.end();
}

std::string compactUtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The stamp takes 16 characters, as in 20300102T030405Z, and the 17th holds the terminator.
    char text[17];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A URL on the host the request came to, signed for an hour.
std::string signedUrl(const ServiceRequest& request, const std::string& objectName) {
    // The object name already begins with its bucket, so the path becomes, for example,
    // /media/actions/7-a.png, which the media route below takes apart again.
    return "https://" + request.header("host") + "/media/" + objectName + "?X-Amz-Date=" + compactUtcNow() +
           "&X-Amz-Expires=3600&X-Amz-Signature=test";
}

// Stores the form part named "file" under the bucket that the route passes in. A form without that
// part is refused before the state is touched, so it does not use up an ordinal.
Answer upload(const ServiceRequest& request, ServiceContext& context, const std::string& bucket) {
    const auto part =
        std::find_if(request.parts.begin(), request.parts.end(), [](const RequestPart& p) { return p.name == "file"; });
    if (part == request.parts.end()) {
        return flat(400, {{"success", false}, {"message", "缺少文件"}});
    }
    return context.state.update("files", [&](Json& files) {
        if (!files.is_object()) {
            files = Json::object();
        }
        const int ordinal = files.value("uploads", 0) + 1;
        // The count is raised before the failure check, so a refused upload counts too. With
        // "failUploads": [2] the first upload is stored, the second gets a 500 and the third is
        // stored again.
        files["uploads"] = ordinal;
        if (listed(files["failUploads"], ordinal)) {
            return flat(500, {{"success", false}, {"message", "存储暂不可用"}});
        }
        // With serial 7, an avatar sent as a.png is stored as avatars/7-a.png. The plain file name
        // is kept in the object for failDeletes to match.
        const std::string name = bucket + "/" + std::to_string(nextSerial("upload")) + "-" + part->filename;
        files["objects"][name] = {{"bucket", bucket},
                                  {"fileName", part->filename},
                                  {"contentType", part->contentType},
                                  {"base64", toBase64(part->content)}};
        return flat(
            200,
            {{"success", true}, {"message", "上传成功"}, {"fileUrl", signedUrl(request, name)}, {"objectName", name}});
    });
}

Answer fileUrl(const ServiceRequest& request, ServiceContext& context) {
    const std::string name = request.param("objectName");
    const Json files = context.state.read("files");
    // An unknown object still answers HTTP 200, so the caller has to read "success" to tell the
    // two outcomes apart.
    if (!files.is_object() || !files["objects"].contains(name)) {
        return flat(200, {{"success", false}, {"message", "文件不存在"}});
    }
    return flat(200, {{"success", true}, {"message", "ok"}, {"fileUrl", signedUrl(request, name)}});
}

Answer deleteFile(const ServiceRequest& request, ServiceContext& context) {
    const std::string name = request.param("objectName");
    return context.state.update("files", [&](Json& files) {
        // The contains test must come before the lookup, since operator[] on a mutable object
        // would insert a null entry for an unknown name. failDeletes holds plain file names, so
        // "a.png" blocks every object uploaded under that name, in either bucket. Both refusals
        // give the same answer.
        if (!files.is_object() || !files["objects"].contains(name) ||
            listed(files["failDeletes"], files["objects"][name]["fileName"])) {
            return flat(200, {{"success", false}, {"message", "删除失败"}});
        }
        files["objects"].erase(name);
        return flat(200, {{"success", true}, {"message", "已删除"}});
    });
}

// GET /media/<object name>: the stored bytes with their content type. State
// "media" may add files of its own: {"<object name>": {"contentType", "base64", "cacheControl"}}.
Answer media(const ServiceRequest& request, ServiceContext& context) {
    // The route's (.+) runs across slashes, so the capture is the full object name, bucket
    // included.
    const std::string name = request.captures.at(0);
    Json object;
    const Json extra = context.state.read("media");
    const Json files = context.state.read("files");
    // An entry in "media" wins over an uploaded object of the same name.
    if (extra.is_object() && extra.contains(name)) {
        object = extra[name];
    } else if (files.is_object() && files["objects"].contains(name)) {
        object = files["objects"][name];
    } else {
        return flat(404, {{"success", false}, {"message", "not found"}});
    }
    Answer answer;
    answer.contentType = object.value("contentType", "application/octet-stream");
    // A missing "base64" or one that fromBase64 gives no value for is served as an empty body.
    answer.body = fromBase64(object.value("base64", "")).value_or("");
    if (object.contains("cacheControl")) {
        answer.headers.emplace_back("Cache-Control", object["cacheControl"].get<std::string>());
    }
    // The tag is the body's length inside the quotes that the header's syntax requires: 1024 bytes
    // give "1024". It has to be set after the body is decoded.
    answer.headers.emplace_back("ETag", "\"" + std::to_string(answer.body.size()) + "\"");
    return answer;
}

// The two upload routes differ only in the bucket their lambdas pass on.
const EndpointRegistration filesEndpoints{
    {"POST", "/api/files/actions/upload",
     [](const ServiceRequest& r, ServiceContext& c) { return upload(r, c, "actions"); }},
    {"POST", "/api/files/avatars/upload",
     [](const ServiceRequest& r, ServiceContext& c) { return upload(r, c, "avatars"); }},
    {"GET", "/api/files/url", fileUrl},
    {"DELETE", "/api/files/delete", deleteFile},
    {"GET", "/media/(.+)", media},
};

}  // namespace
}  // namespace verdane::test_service
