#pragma once
// The map of the change, drawn with QPainter from Tfrm_Space's map: a heading with the shown
// folder, and a tile for each folder below it. The mouse and Backspace go to the behaviour; the
// view only draws and hands on.

#include <functional>
#include <utility>

#include <QPoint>
#include <QWidget>

#include "ui/Tfrm_Space.h"

class TMapView final : public QWidget {
public:
    explicit TMapView(Tfrm_Space& form, QWidget* parent = nullptr);

    // Called with a point of the map where the user asked for its menu.
    void SetOnMenu(std::function<void(const QPoint& where)> onMenu) { onMenu_ = std::move(onMenu); }
    // Lays the map out to the view's size, so that a point of it leads to the tile drawn there.
    void LayOut();
    [[nodiscard]] int HeadingHeight() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void PaintHeading(QPainter& painter);
    void PaintTile(QPainter& painter, const treemap::DrawnTile& tile);

    Tfrm_Space& form_;
    std::function<void(const QPoint& where)> onMenu_;
};
