#include "ui/qt/ResultView.h"

#include <QPainter>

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
