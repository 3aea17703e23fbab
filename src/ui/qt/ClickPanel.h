#pragma once
// A panel of text that runs a callback when clicked: the maker panel of the top strip.

#include <functional>
#include <utility>

#include <QLabel>
#include <QMouseEvent>

class TClickPanel final : public QLabel {
public:
    explicit TClickPanel(QWidget* parent = nullptr) : QLabel(parent) {}
    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

protected:
    // A click is a press and a release of the left button over the panel, as with a button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};
