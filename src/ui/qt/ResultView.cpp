#include "ui/qt/ResultView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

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

int TResultView::TextMargin() const {
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

QString TResultView::CutTextAt(const QPoint& where) const {
    const QModelIndex index = indexAt(where);
    if (!index.isValid())
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    int room = visualRect(index).width() - 2 * TextMargin();
    if (index.data(Qt::DecorationRole).isValid()) { // the mark of a folder not read
        const int icon = iconSize().isValid()
                             ? iconSize().width()
                             : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        room -= icon + TextMargin();
    }
    return fontMetrics().horizontalAdvance(text) > room ? text : QString{};
}

// Only a cut text gets a tip: a tip that repeats what shows whole would only stand in the way.
bool TResultView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = CutTextAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    return true;
}
