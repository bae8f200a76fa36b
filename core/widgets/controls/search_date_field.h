#pragma once
// The tappable start or end date field of the search and filter dialogs.
#include <QDate>
#include <QAbstractButton>

#include <functional>
#include <optional>

namespace verdane {

class AppInkRipple;

// A button for accessibility; a tap calls the callback.
class SearchDateField : public QAbstractButton {
    Q_OBJECT
public:
    SearchDateField(bool start, std::optional<QDate> date, std::function<void()> onTap, QWidget* parent = nullptr);
    void setDate(std::optional<QDate> date);
    std::optional<QDate> date() const { return date_; }
    // What the field reads: the ask to pick a date, or the prefix and the date.
    QString text() const;  // hides QAbstractButton::text, which stays empty
    QSize sizeHint() const override;
    AppInkRipple* ripple() const { return ripple_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool start_;
    std::optional<QDate> date_;
    std::function<void()> onTap_;
    AppInkRipple* ripple_ = nullptr;
};

}  // namespace verdane
