/*
 * Extracts the scalar members of a top-level JSON object in two ways. scanTopScalars() walks the
 * raw text and decodes just the keys and values it keeps, giving up when unsure; readTopScalars()
 * runs the SAX parser over everything and lets a handler pick members by nesting depth.
 */
#include "core/network/http/top_scalars.h"

#include "core/json/json_text_reader.h"

namespace verdane {
namespace {

// Reads a whole JSON document but keeps only the members of its top object
// that are no object or array: a large "data" is checked as JSON and never
// built into a tree.
class TopMembersScan final : public nlohmann::json_sax<Json> {
public:
    Json& members() { return members_; }

    bool null() override { return keep(Json()); }
    bool boolean(bool value) override { return keep(Json(value)); }
    bool number_integer(number_integer_t value) override { return keep(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return keep(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return keep(Json(value)); }
    bool string(string_t& value) override { return keep(Json(std::move(value))); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        // Told apart from a top array, whose elements also arrive at depth 1: without this flag,
        // [1,2] would store its numbers under an empty key.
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
    // Returning false makes sax_parse() fail, which readTopScalars() reports as nullopt.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool keep(Json value) {
        // For {"code":0,"data":{"id":7}}, code arrives at depth 1 and is kept, id at depth 2 and
        // is dropped, so the result is {"code":0}.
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

}  // namespace

std::optional<Json> readTopScalars(std::string_view text) {
    TopMembersScan scan;
    if (!Json::sax_parse(text, &scan)) {
        return std::nullopt;
    }
    return std::move(scan.members());
}

std::optional<Json> scanTopScalars(std::string_view text) {
    using namespace json_text;
    const Byte* const end = bytesOf(text) + text.size();
    const Byte* at = skipSpace(bytesOf(text), end);
    if (at == end || *at != '{') {
        return std::nullopt;
    }
    Json members = Json::object();
    at = objectMembers(at, end, [&members, end](std::string_view key, const Byte* value) -> const Byte* {
        const Byte* valueEnd = json_text::valueEnd(value, end);
        // A nested value is stepped over by its end alone; a null end is passed on as the failure.
        if (valueEnd == nullptr || *value == '{' || *value == '[') {
            return valueEnd;
        }
        // The key view lies between its quotes. Widening it by one byte on each side takes them
        // in, so the key is decoded as a JSON string, escapes included.
        std::optional<Json> name = valueOf(bytesOf(key) - 1, bytesOf(key) + key.size() + 1);
        std::optional<Json> kept = valueOf(value, valueEnd);
        if (!name || !kept) {
            return nullptr;
        }
        members[name->get_ref<const std::string&>()] = std::move(*kept);
        return valueEnd;
    });
    // Anything but space after the closing brace also makes the scan give up.
    if (at == nullptr || skipSpace(at, end) != end) {
        return std::nullopt;
    }
    return members;
}

}  // namespace verdane
