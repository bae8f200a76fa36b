#include "core/network/http/response_decoding.h"

#include "core/error/platform_errors.h"
#include "core/network/api/service_envelope.h"

namespace verdane {
namespace {

// Reads a whole JSON document but keeps only the members of its top object
// that are no object or array: a large "data" is checked as JSON and never
// built into a tree.
class TopMembersScan final : public nlohmann::json_sax<Json> {
public:
    bool topIsObject() const { return topIsObject_; }
    Json& members() { return members_; }

    bool null() override { return keep(Json()); }
    bool boolean(bool value) override { return keep(Json(value)); }
    bool number_integer(number_integer_t value) override { return keep(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return keep(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return keep(Json(value)); }
    bool string(string_t& value) override { return keep(Json(std::move(value))); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        topIsObject_ = topIsObject_ || depth_ == 0;
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) {
            key_ = std::move(name);
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool keep(Json value) {
        if (depth_ == 1 && topIsObject_) {
            members_[key_] = std::move(value);
        }
        return true;
    }

    Json members_ = Json::object();
    string_t key_;
    int depth_ = 0;
    bool topIsObject_ = false;
};

Json parsedOrThrow(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) {
        throw FormatException(QStringLiteral("The response body is not valid JSON."));
    }
    return std::move(*parsed);
}

}  // namespace

bool isJsonContentType(const QString& contentType) {
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           (mime.contains(QLatin1Char('/')) && mime.endsWith(QLatin1String("+json")));
}

Json decodeJsonBody(const QByteArray& bytes, const std::optional<QString>& contentType, bool skipSucceededData) {
    if (bytes.isEmpty()) {
        return Json();
    }
    if (contentType && isJsonContentType(*contentType)) {
        const std::string_view text(bytes.constData(), size_t(bytes.size()));
        if (skipSucceededData) {
            TopMembersScan scan;
            if (!Json::sax_parse(text, &scan)) {
                throw FormatException(QStringLiteral("The response body is not valid JSON."));
            }
            if (scan.topIsObject() && service_envelope::succeeded(scan.members())) {
                return std::move(scan.members());
            }
        }
        return parsedOrThrow(text);
    }
    return Json(QString::fromUtf8(bytes).toStdString());
}

}  // namespace verdane
