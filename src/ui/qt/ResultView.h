#pragma once
// The result list's view: a flat two-column list that, while it has no rows, draws a short text
// in its place (what to do when the drive has no baseline yet). The text is no row: it cannot be
// selected, copied or sorted.

#include <QString>
#include <QTreeView>

class TResultView final : public QTreeView {
public:
    explicit TResultView(QWidget* parent = nullptr) : QTreeView(parent) {}

    void SetPlaceholder(const QString& text);
    [[nodiscard]] const QString& Placeholder() const { return placeholder_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString placeholder_;
};
