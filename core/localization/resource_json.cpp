#include "core/localization/resource_json.h"

#include "core/error/platform_errors.h"

#include <QFile>

#include <cstring>

// Resources of a static library are only registered when something asks for them.
static void registerLocalizationResources() { Q_INIT_RESOURCE(l10n); }

namespace verdane {
namespace {

QByteArray readResource(const QString& path) {
    static const bool registered = (registerLocalizationResources(), true);
    Q_UNUSED(registered);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StateError(QStringLiteral("Missing resource ") + path);
    }
    return file.readAll();
}

[[noreturn]] void unreadable(const QString& path, const QString& why) {
    throw StateError(QStringLiteral("Unreadable resource ") + path + QStringLiteral(": ") + why);
}

Json parsed(const QString& path, const char* begin, const char* end) {
    try {
        return Json::parse(begin, end);
    } catch (const Json::exception& e) {
        unreadable(path, QString::fromUtf8(e.what()));
    }
}

// Finds where each member of a document that is one JSON object begins and
// ends, reading strings only as far as their closing quote and values only as
// far as their closing bracket; a member's value is checked when it is parsed.
class MemberScanner {
public:
    MemberScanner(const QString& path, const QByteArray& bytes)
        : path_(path), at_(bytes.constData()), end_(bytes.constData() + bytes.size()), begin_(at_) {}

    std::unordered_map<std::string, std::pair<qsizetype, qsizetype>> members() {
        std::unordered_map<std::string, std::pair<qsizetype, qsizetype>> found;
        expect('{');
        if (peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                const char* keyBegin = at_;
                expect('"');
                skipStringRest();
                const std::string key = parsed(path_, keyBegin, at_).get<std::string>();
                expect(':');
                skipSpace();
                const char* valueBegin = at_;
                skipValue();
                // As the parser does, a repeated name keeps its last value.
                found.insert_or_assign(key, std::pair{valueBegin - begin_, at_ - begin_});
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect('}');
                break;
            }
        }
        if (peek() != '\0') {
            fail("text after the document");
        }
        return found;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        unreadable(path_, QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(at_ - begin_));
    }

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
            ++at_;
        }
    }

    // The next character after any space, '\0' at the end.
    char peek() {
        skipSpace();
        return at_ == end_ ? '\0' : *at_;
    }

    void expect(char c) {
        if (peek() != c) {
            fail("unexpected character");
        }
        ++at_;
    }

    // After a string's opening quote: up to and past its closing one.
    void skipStringRest() {
        while (at_ != end_) {
            const char c = *at_++;
            if (c == '"') {
                return;
            }
            if (c == '\\') {
                if (at_ == end_) {
                    break;
                }
                ++at_;
            }
        }
        fail("unterminated string");
    }

    void skipValue() {
        int depth = 0;
        do {
            if (at_ == end_) {
                fail("unterminated value");
            }
            const char c = *at_++;
            if (c == '"') {
                skipStringRest();
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth < 0) {
                    fail("unexpected character");
                }
            } else if (depth == 0) {
                // A number or a literal: it ends where the member does.
                while (at_ != end_ && std::strchr(",}] \n\r\t", *at_) == nullptr) {
                    ++at_;
                }
            }
        } while (depth > 0);
    }

    const QString& path_;
    const char* at_;
    const char* end_;
    const char* begin_;
};

}  // namespace

Json readResourceJson(const QString& path) {
    const QByteArray bytes = readResource(path);
    return parsed(path, bytes.constBegin(), bytes.constEnd());
}

ResourceJsonMembers::ResourceJsonMembers(const QString& path)
    : path_(path), bytes_(readResource(path)), values_(MemberScanner(path_, bytes_).members()) {}

std::optional<Json> ResourceJsonMembers::parse(std::string_view name) const {
    const auto found = values_.find(std::string(name));
    if (found == values_.end()) {
        return std::nullopt;
    }
    const char* data = bytes_.constData();
    return parsed(path_, data + found->second.first, data + found->second.second);
}

}  // namespace verdane
