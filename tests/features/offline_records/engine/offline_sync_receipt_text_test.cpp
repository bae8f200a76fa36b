// A batch answer checked straight from its text: it vouches only for answers
// the document's checks accept, with the same elements, and leaves the rest
// (refusals included) to those checks.
#include "features/offline_records/application/offline_sync_engine_receipt.h"

#include "core/error/platform_errors.h"
#include "core/json/json_text_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace verdane {
namespace {

// The id serves as operation and record id alike, and the other fields keep their defaults. It is
// read as UTF-8, which matters for the commitment whose id ends in a two-byte letter.
OfflineOperation sent(OfflineEntityType type, const char* id) {
    OfflineOperation operation;
    operation.operationId = QString::fromUtf8(id);
    operation.recordId = QString::fromUtf8(id);
    operation.entityType = type;
    return operation;
}

// Whether the document's checks accept the answer, and its lists' elements when they do.
std::optional<Json> treeAccepts(const std::string& text, const std::vector<OfflineOperation>& frozen) {
    // Text that is no JSON ends here as not accepted, before the checks that need a document.
    const std::optional<Json> answer = json::parse(std::string_view(text));
    if (!answer) {
        return std::nullopt;
    }
    // Both checks report a refusal as a FormatException, so one handler covers them; another
    // exception would pass through and fail the test.
    try {
        const Json& data = acceptedOfflineSyncData(*answer);
        validateOfflineSyncReceipt(data, frozen, QStringLiteral("u1"), false);
        return Json::array({data["goals"], data["actions"], data["commitments"]});
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

Json elementsOf(const OfflineReceiptLists& lists) {
    Json all = Json::array();
    for (const std::vector<std::string_view>* list : {&lists.goals, &lists.actions, &lists.commitments}) {
        Json elements = Json::array();
        for (const std::string_view element : *list) {
            // Parsing each element by itself also proves that its text begins and ends in the
            // right place, as a view that cut off a brace or took in the comma behind it would not
            // parse.
            elements.push_back(Json::parse(element));
        }
        all.push_back(std::move(elements));
    }
    return all;
}

// A reader that keeps each element it is handed, with the members it asked
// for, and refuses the element at `refuseAt` (counted over the whole walk).
class KeepingReader : public OfflineReceiptTextReader {
public:
    explicit KeepingReader(int refuseAt = -1) : refuseAt_(refuseAt) {}
    // Goals ask for no members at all, so the walk is also tried with an empty key list. The span
    // for the other types points at a static array and stays valid after the return.
    std::span<const std::string_view> keys(OfflineEntityType type) const override {
        return type == OfflineEntityType::goal ? std::span<const std::string_view>() : std::span(keys_);
    }
    bool element(OfflineEntityType type, const json_text::ObjectFields& fields, std::string_view text) override {
        // The counter moves on for a refused element as well and runs over all the lists: with
        // refuseAt 1 and one goal first, the first action handed over is refused. The default -1
        // matches no count, as counting starts at 0.
        if (handed_++ == refuseAt_) {
            return false;
        }
        kept_[listOf(type)].push_back(Json::parse(text));
        if (type != OfflineEntityType::goal) {
            // The member handed over by the walk must be the one a full parse finds. A missing
            // title has to come as null, which is the default on the other side, as with the
            // commitment that has none.
            EXPECT_EQ(fields.value("title"), kept_[listOf(type)].back().value("title", Json())) << text;
        }
        return true;
    }
    // The walk calls this when a list turns up a second time; what was kept from the first one is
    // dropped, since the last one counts. In the repeated list case the action titled "old" goes
    // this way.
    void restart(OfflineEntityType type) override { kept_[listOf(type)] = Json::array(); }
    std::any records() override { return kept_; }

private:
    // The same order as in treeAccepts and elementsOf, goals, actions, commitments, so that the
    // results can be compared as whole arrays.
    static std::size_t listOf(OfflineEntityType type) {
        return type == OfflineEntityType::goal ? 0 : type == OfflineEntityType::action ? 1 : 2;
    }
    static constexpr std::string_view keys_[] = {"actionId", "commitmentId", "userId", "createdAt", "syncedAt",
                                                 "title"};
    int refuseAt_;
    int handed_ = 0;
    Json kept_ = Json::array({Json::array(), Json::array(), Json::array()});
};

TEST(OfflineSyncReceiptText, VouchesOnlyForWhatTheChecksAccept) {
    const std::vector<OfflineOperation> frozen{sent(OfflineEntityType::goal, "g1"),
                                               sent(OfflineEntityType::action, "a1"),
                                               sent(OfflineEntityType::commitment, "c\xC3\xA9")};
    const std::string goal = R"({"goalId":"g1","createdAt":1,"syncedAt":2})";
    const std::string action = R"({"actionId":"a1","userId":"u1","createdAt":1,"syncedAt":2,"title":"t"})";
    const std::string commitment = R"({"commitmentId":"c\u00e9","userId":"u1","createdAt":1,"syncedAt":2})";
    // The code is passed as raw JSON text, so a case can write 200.0 or a quoted 200, which the
    // checks refuse.
    const auto answer = [&](std::string goals, std::string actions, std::string commitments,
                            std::string code = "200") {
        return R"({"code":)" + code + R"(,"message":"ok","data":{"goals":[)" + goals + R"(],"actions":[)" + actions +
               R"(],"commitments":[)" + commitments + "]}}";
    };
    // The answer with one more member at its end.
    const auto last = [](std::string text, const std::string& member) { return text.insert(text.size() - 1, "," + member); };
    // `accepted` is the verdict of the document's checks, `vouched` that of the walk over the
    // text. A case may be accepted and not vouched for, and then the document's checks decide; the
    // reverse would let a bad receipt through.
    const struct {
        const char* name;
        std::string text;
        bool accepted;
        bool vouched;
    } cases[] = {
        {"the plain receipt", answer(goal, action, commitment), true, true},
        {"spaces everywhere",
         " { \"code\" : 200 , \"data\" : { \"goals\" : [ " + goal + " ] , \"actions\" : [ " + action +
             " ] , \"commitments\" : [ " + commitment + " ] } } \n",
         true, true},
        {"members the checks do not read",
         R"({"extra":[{"deep":[1e5,"\ud83d\ude00"]}],"code":200,"data":{"entries":{},"goals":[)" + goal +
             R"(],"actions":[)" + action + R"(],"commitments":[)" + commitment + "]}}",
         true, true},
        {"a repeated code, the last counts", R"({"code":500,)" + answer(goal, action, commitment).substr(1), true,
         true},
        {"a repeated code ending on a refusal", last(answer(goal, action, commitment), R"("code":404)"), false, false},
        {"a repeated list, the last counts",
         R"({"code":200,"data":{"goals":[)" + goal +
             R"(],"actions":[{"actionId":"a1","userId":"u1","createdAt":1,"syncedAt":2,"title":"old"}],"commitments":[)" +
             commitment + R"(],"actions":[)" + action + "]}}",
         true, true},
        {"a repeated user, the last counts",
         answer(goal, R"({"actionId":"a1","userId":"u2","createdAt":1,"syncedAt":2,"userId":"u1"})", commitment), true,
         true},
        {"a goal without its owner", answer(R"({"goalId":"g1","createdAt":1,"syncedAt":2})", action, commitment),
         true, true},
        {"a numeric owner", answer(goal, R"({"actionId":"a1","userId":7,"createdAt":1,"syncedAt":2})", commitment),
         false, false},
        {"an action of no owner", answer(goal, R"({"actionId":"a1","userId":null,"createdAt":1,"syncedAt":2})",
                                         commitment),
         false, false},
        {"code 200.0", answer(goal, action, commitment, "200.0"), false, false},
        {"code as text", answer(goal, action, commitment, "\"200\""), false, false},
        {"a time with a fraction", answer(goal, R"({"actionId":"a1","userId":"u1","createdAt":1.5,"syncedAt":2})",
                                          commitment),
         false, false},
        {"an id never sent", answer(goal, R"({"actionId":"a9","userId":"u1","createdAt":1,"syncedAt":2})", commitment),
         false, false},
        {"a record twice", answer(goal, action + "," + action, commitment), false, false},
        {"a record missing", answer(goal, "", commitment), false, false},
        {"a list missing", R"({"code":200,"data":{"goals":[)" + goal + R"(],"actions":[)" + action + "]}}", false,
         false},
        {"data no object", R"({"code":200,"data":[]})", false, false},
        {"an element no object", answer(goal, "[]", commitment), false, false},
        // Accepted by the checks, left to them by the walk.
        {"an escaped key", answer(goal, R"({"action\u0049d":"a1","userId":"u1","createdAt":1,"syncedAt":2})",
                                  commitment),
         true, false},
        {"a byte order mark", "\xEF\xBB\xBF" + answer(goal, action, commitment), true, false},
        {"a number that might overflow", last(answer(goal, action, commitment), R"("big":1e308)"), true, false},
        // No JSON at all.
        {"cut short", answer(goal, action, commitment).substr(0, 60), false, false},
        {"text after the answer", answer(goal, action, commitment) + "x", false, false},
        {"a lone surrogate", last(answer(goal, action, commitment), R"("m":"\ud83d")"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> tree = treeAccepts(c.text, frozen);
        EXPECT_EQ(tree.has_value(), c.accepted) << c.text;
        const std::optional<OfflineReceiptLists> lists = checkedOfflineSyncText(c.text, frozen, QStringLiteral("u1"));
        EXPECT_EQ(lists.has_value(), c.vouched) << c.text;
        if (lists) {
            ASSERT_TRUE(tree) << c.text;
            EXPECT_EQ(elementsOf(*lists), *tree);
        }
        // A reader handed the elements in the same walk gets each checked one once, or the walk vouches for nothing.
        KeepingReader reader;
        // The same walk with a reader must come to the same verdict as the one without, as the
        // reader here refuses nothing.
        const bool read = checkedOfflineSyncText(c.text, frozen, QStringLiteral("u1"), &reader).has_value();
        EXPECT_EQ(read, c.vouched) << c.text;
        if (read && tree) {
            EXPECT_EQ(std::any_cast<Json>(reader.records()), *tree);
        }
        // A vouched answer here hands over three elements or more, so the positions 0, 1 and 2 are
        // all reached. One refusal is enough to lose the whole answer, even where the refused
        // element would have been replaced, like the old action in the repeated list.
        for (int refused = 0; refused < 3 && c.vouched; ++refused) {
            KeepingReader refusing(refused);
            EXPECT_FALSE(checkedOfflineSyncText(c.text, frozen, QStringLiteral("u1"), &refusing)) << refused;
        }
    }
}

}  // namespace
}  // namespace verdane
