/*
 * Draws the change map held by the form and passes the user's pointer and key input back to it.
 * Each paint first lays the map out to the widget's current size, then fills the ground, draws the
 * heading and draws every tile the layout produced. Tool tips, clicks, double clicks and the
 * context menu also lay out first, so the coordinates they pass to the form match the tiles on
 * screen. Backspace goes to the form's go-up handler, and the context menu goes to whatever
 * callback was set with SetOnMenu.
 */
#include "ui/qt/MapView.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/qt/QtText.h"

namespace {

using qtwindow::PathText;

QColor ColourOf(form::TMapColour colour) {
    return {colour.red, colour.green, colour.blue};
}

// Dark text on pale tiles, white on strong ones.
QColor TextColourOn(form::TMapColour colour) {
    // Integer luma with weights in thousandths, from 0 to 255. Pure yellow (255,255,0) gives
    // (76245+149685)/1000 = 225, so its text is black; pure blue (0,0,255) gives 29070/1000 = 29,
    // so its text is white.
    const int lightness = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    return lightness > 150 ? QColor(Qt::black) : QColor(Qt::white);
}

constexpr int kTextMargin = 3;

} // namespace

TMapView::TMapView(Tfrm_Space& form, QWidget* parent) : QWidget(parent), form_(form) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 80);
    setCursor(Qt::PointingHandCursor);
}

// One text line plus a margin above and below; with a 16-pixel line this is 22. Layout gets this
// height so the tiles start below the heading.
int TMapView::HeadingHeight() const {
    return fontMetrics().height() + 2 * kTextMargin;
}

void TMapView::LayOut() {
    form_.Map().Layout(width(), height(), HeadingHeight());
}

// Each tile is drawn with a frame on its top and left edges only, so that two tiles that touch
// share one line and the smallest tiles keep their colour.
void TMapView::paintEvent(QPaintEvent*) {
    // Laying out on every paint keeps the tiles fitted to the current size without a separate
    // resize handler.
    LayOut();
    QPainter painter(this);
    painter.fillRect(rect(), ColourOf(form::kMapGround));
    PaintHeading(painter);
    for (const treemap::DrawnTile& tile : form_.Map().Drawn())
        PaintTile(painter, tile);
}

void TMapView::PaintHeading(QPainter& painter) {
    const QRect heading(0, 0, width(), HeadingHeight());
    painter.fillRect(heading, palette().window());
    painter.setPen(palette().windowText().color());
    const QRect text = heading.adjusted(kTextMargin, 0, -kTextMargin, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(PathText(form_.Map().HeadingText()), Qt::ElideMiddle,
                                              text.width()));
}

void TMapView::PaintTile(QPainter& painter, const treemap::DrawnTile& tile) {
    const TChangeMap& map = form_.Map();
    const treemap::Pixels& p = tile.pixels;
    const QRect area(p.left, p.top, p.Width(), p.Height());
    const form::TMapColour colour = map.Colour(tile.index);
    painter.fillRect(area, ColourOf(colour));
    painter.setPen(ColourOf(form::kMapFrame));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    const QFontMetrics metrics = fontMetrics();
    const QRect text = area.adjusted(kTextMargin, 1, -kTextMargin, -1);
    // Tiles with no room for about three average characters or a full line of text keep only their
    // colour and frame.
    if (text.width() < metrics.averageCharWidth() * 3 || text.height() < metrics.height())
        return;
    painter.setPen(TextColourOn(colour));
    QString label =
        metrics.elidedText(PathText(map.LabelText(tile.index)), Qt::ElideRight, text.width());
    // The change label is added as a second line only when two full lines fit; otherwise the tile
    // shows just its name.
    if (text.height() >= 2 * metrics.height())
        label += QLatin1Char('\n') + PathText(map.ChangeLabelText(tile.index));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, label);
}

bool TMapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The hit test runs against a layout of the current size, so the hint belongs to the tile
        // under the pointer.
        LayOut();
        const std::string hint = form_.Map_HintAt(help->pos().x(), help->pos().y());
        if (hint.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), PathText(hint), this);
        // The tool tip event counts as handled even when no hint is shown, so the base widget
        // shows no tip of its own.
        return true;
    }
    return QWidget::event(event);
}

void TMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Only the left button is handled here; the view is laid out first so the form can find the
    // tile under the click.
    LayOut();
    form_.Map_Click(event->position().toPoint().x(), event->position().toPoint().y());
}

void TMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    LayOut();
    form_.Map_DoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
}

void TMapView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace)
        return form_.Map_GoUp();
    QWidget::keyPressEvent(event);
}

void TMapView::contextMenuEvent(QContextMenuEvent* event) {
    LayOut();
    // With no menu callback set, the request is dropped.
    if (onMenu_)
        onMenu_(event->pos());
}
