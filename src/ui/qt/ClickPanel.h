#pragma once
// A panel of text that runs a callback when clicked: the maker panel of the top strip.

#include <algorithm>
#include <functional>
#include <utility>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

class TClickPanel final : public QLabel {
public:
    explicit TClickPanel(QWidget* parent = nullptr) : QLabel(parent) {}
    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    // Keeps the panel at least `least` wide, and wide enough for its whole text in any font.
    void FitWidthToText(int least) {
        least_ = least;
        Fit();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            Fit();
    }

    // A click is a press and a release of the left button over the panel, as with a button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick_)
            onClick_();
    }

private:
    void Fit() {
        const int text = fontMetrics().horizontalAdvance(this->text()) + 2 * kTextMargin;
        setFixedWidth(std::max(least_, text));
    }
    static constexpr int kTextMargin = 4;
    std::function<void()> onClick_;
    int least_ = 0;
};
