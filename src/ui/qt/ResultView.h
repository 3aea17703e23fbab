#pragma once
// The result list's view: a flat two-column list that, while it has no rows, draws a short text
// in its place (what to do when the drive has no baseline yet). The text is no row: it cannot be
// selected, copied or sorted. A row opens with a double click or Enter only, never with a single
// click, also where the desktop activates items on a single click. A text that its column cuts
// shows whole in a tool tip.

#include <functional>
#include <utility>

#include <QString>
#include <QTreeView>

class TResultView final : public QTreeView {
public:
    explicit TResultView(QWidget* parent = nullptr);

    void SetPlaceholder(const QString& text);
    [[nodiscard]] const QString& Placeholder() const { return placeholder_; }
    // Called with the row that a double click or Enter opens.
    void SetOnOpen(std::function<void(int row)> onOpen) { onOpen_ = std::move(onOpen); }
    // The whole text of the cell at `where` (in the viewport) when the cell shows it cut;
    // empty when it shows whole.
    [[nodiscard]] QString CutTextAt(const QPoint& where) const;
    // The room the style leaves on either side of a cell's text.
    [[nodiscard]] int TextMargin() const;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Open(const QModelIndex& index);

    QString placeholder_;
    std::function<void(int row)> onOpen_;
};
