#pragma once
// Date and time pickers: awaitable dialogs and the hour-minute wheels.
#include <QCoroTask>
#include <QDate>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

// A vertical wheel of texts; the selected one sits in the middle.
class AppWheel : public QWidget {
    Q_OBJECT
public:
    AppWheel(QStringList items, int itemHeight, QWidget* parent = nullptr);
    int count() const { return int(items_.size()); }
    QString itemText(int index) const { return items_.value(index); }
    int currentIndex() const { return current_; }
    int itemHeight() const { return itemHeight_; }
    // Moves without animation; reports the change like any other.
    void setCurrentIndex(int index);
    QSize sizeHint() const override;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList items_;
    int itemHeight_;
    int current_ = 0;
    std::optional<double> dragStart_;
    int dragStartIndex_ = 0;
    bool dragged_ = false;
    int wheelRemainder_ = 0;
};

// Two wheels, hours 0..maxHour and minutes 0..59, under a header row. The
// owner keeps the value: every turn of a wheel is reported, and the owner
// passes the value back through setValue, which moves the wheels silently.
class AppHourMinutePicker : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(int hour, int minute)>;
    struct Params {
        int hour = 0;
        int minute = 0;
        int maxHour = 23;
        double height = 180;
        bool twoDigitHours = true;
        Changed onChanged;
    };
    explicit AppHourMinutePicker(Params params, QWidget* parent = nullptr);

    void setValue(int hour, int minute);
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    AppWheel* hours() const { return hours_; }
    AppWheel* minutes() const { return minutes_; }
    // 32 scaled by the text scale.
    static int itemHeightFor(double textScale);
    // max(height - 36, 2.5 items).
    static int wheelHeightFor(double height, int itemHeight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int hour_, minute_;
    Changed onChanged_;
    bool syncing_ = false;
    AppWheel* hours_ = nullptr;
    AppWheel* minutes_ = nullptr;
};

// The chosen date, or nothing when cancelled or dismissed. The selection
// starts at `initial` held inside first..last.
QCoro::Task<std::optional<QDate>> showAppAdaptiveDatePicker(QWidget* context, QDate first, QDate initial, QDate last);
// The chosen time of day, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showAppAdaptiveTimePicker(QWidget* context, QTime initial);

}  // namespace verdane
