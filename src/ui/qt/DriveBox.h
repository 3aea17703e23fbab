#pragma once
// The drive box: a drop-down list that tells, just before it drops down, so that its items can be
// brought up to date first (a drive added while the window is open).

#include <functional>
#include <utility>

#include <QComboBox>

class TDriveBox final : public QComboBox {
public:
    explicit TDriveBox(QWidget* parent = nullptr) : QComboBox(parent) {}
    void SetOnDropDown(std::function<void()> onDropDown) { onDropDown_ = std::move(onDropDown); }

    // Every way of dropping the list down (a click, Alt+Down, F4) comes through here.
    void showPopup() override {
        if (onDropDown_)
            onDropDown_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> onDropDown_;
};
