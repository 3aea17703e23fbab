#include "ui/qt/ResultView.h"

#include <QKeyEvent>
#include <QPainter>

// Not `activated`: on a desktop set to open items on a single click, that comes with every click
// that only meant to select a row.
TResultView::TResultView(QWidget* parent) : QTreeView(parent) {
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Open(index); });
}

void TResultView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) {
        Open(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TResultView::Open(const QModelIndex& index) {
    if (index.isValid() && onOpen_)
        onOpen_(index.row());
}

void TResultView::SetPlaceholder(const QString& text) {
    if (text == placeholder_)
        return;
    placeholder_ = text;
    viewport()->update();
}

void TResultView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (placeholder_.isEmpty() || model() == nullptr || model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const int margin = fontMetrics().height();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, placeholder_);
}
