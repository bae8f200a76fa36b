#pragma once
// Label-value rows: side by side (a label column of min(0.38 W, 80)) when
// the width allows 280 × the text scale, stacked otherwise.
#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;

namespace verdane {

struct ProfileInfoItem {
    QString id;
    QString label;
    QString value;
};

class ProfileInfoRows : public QWidget {
    Q_OBJECT
public:
    explicit ProfileInfoRows(QList<ProfileInfoItem> items, QWidget* parent = nullptr);

    static bool stackedAt(double width, double textScale) { return width < 280 * textScale; }
    static double labelWidthAt(double width) { return std::min(0.38 * width, 80.0); }
    bool stacked() const { return stacked_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QList<ProfileInfoItem> items_;
    QGridLayout* grid_ = nullptr;
    bool stacked_ = false;
    int arrangedWidth_ = -1;
};

// The factor by which the text scaling enlarges a 14-pixel font at `context`.
double profileTextScale(const QWidget* context);

}  // namespace verdane
