#pragma once
// A check-in session as the service keeps it: numbered revisions of the
// answers, paid rounds of writing advice, and finally a record (or a cancel).
// The session and the advice quote are thin readers over a private copy of
// the service's object: each getter reads its key when asked and throws
// TypeError when the key is missing or holds another kind of value.
#include "core/json/json.h"
#include "features/checkins/domain/checkin_advice.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CheckinSession {
public:
    // DataFormatException "缺少对象数据" for a value that is not an object.
    static CheckinSession fromJson(const Json& value);

    const Json& json() const { return *json_; }

    QString id() const;
    qint64 checkinId() const;
    QString name() const;
    qint64 version() const;
    QString status() const;
    bool editable() const;
    // The "formSnapshot", parsed on first use and kept.
    const TavixFormSchema& schema() const;
    std::vector<Json> revisions() const;
    qint64 currentRevision() const;
    // The "answers" of the one revision numbered "currentRevision".
    Json answers() const;
    qint64 pendingRounds() const;
    qint64 remainingRounds() const;
    qint64 maxRounds() const;
    // Every advice object, in the service's order; none when the key is absent.
    std::vector<CheckinAdvice> advices() const;
    std::optional<TavixCheckinRecord> finalRecord() const;
    std::optional<QString> finalRecordId() const;

private:
    explicit CheckinSession(Json json);
    std::shared_ptr<const Json> json_;
    std::shared_ptr<std::optional<TavixFormSchema>> schema_;
};

// A points amount held as whole hundredths, made only from text in the
// pattern ^\d{1,8}(\.\d{1,2})?$.
class CheckinPrice {
public:
    // FormatException "建议报价金额无效，请刷新报价" for any other text.
    static CheckinPrice parse(const QString& text);
    qint64 hundredths() const { return hundredths_; }
    // "12.30", "0.05".
    QString decimal() const;
    // The amount as a JSON real: 12.3, 7.0.
    Json jsonNumber() const;

private:
    explicit CheckinPrice(qint64 hundredths) : hundredths_(hundredths) {}
    qint64 hundredths_;
};

inline const QString kCheckinPriceInvalidMessage = QStringLiteral("建议报价金额无效，请刷新报价");

// The price of one advice round on a session's current revision.
class CheckinAdviceQuote {
public:
    // Fails like CheckinPrice::parse when "maximumCharge" is not a valid price,
    // so a quote that is built can always be priced.
    static CheckinAdviceQuote fromJson(const Json& value);

    const Json& json() const { return *json_; }
    QString id() const;
    QString sessionId() const;
    qint64 revision() const;
    // At or past "expiresAt".
    bool expired(qint64 nowMs) const;
    QString balance() const;
    CheckinPrice maximum() const;
    bool sufficient() const;

private:
    explicit CheckinAdviceQuote(Json json) : json_(std::make_shared<const Json>(std::move(json))) {}
    std::shared_ptr<const Json> json_;
};

// The "answers" of one revision object; DataFormatException "缺少对象数据" when it is not an object.
Json checkinRevisionAnswers(const Json& revision);

// Deep equality: objects by keys in any order, arrays by position, numbers by value (2 == 2.0).
bool sameCheckinAnswers(const Json& a, const Json& b);

// The answers that carry over to an updated form: a field keeps its answer
// when the previous form had a field of that key and the same type (or both
// are text types); the result follows the updated form's field order.
Json answersForUpdatedCheckin(const TavixFormSchema& previous, const TavixFormSchema& updated, const Json& answers);

}  // namespace verdane
