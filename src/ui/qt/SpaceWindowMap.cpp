// The map of the change beside the list: its place, its menu, and the parts the behaviour
// drives (showing it, drawing it again, selecting a row for a tile).
#include <algorithm>
#include <memory>

#include <QMenu>
#include <QScreen>
#include <QSplitter>

#include "ui/HistoryText.h"
#include "ui/qt/MapView.h"
#include "ui/qt/SpaceWindow.h"

// The list and the map share the room beside each other; the map starts hidden.
QSplitter* TSpaceWindow::MakeMapBesideList() {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(ListView);
    MapView = new TMapView(form_);
    MapView->SetOnMenu([this](const QPoint& where) {
        const std::unique_ptr<QMenu> menu(MakeMapMenu(where.x(), where.y()));
        menu->exec(MapView->mapToGlobal(where));
    });
    splitter->addWidget(MapView);
    MapView->hide();
    return splitter;
}

// The tile's folder: its history, going in and up; then what the list's menu offers.
QMenu* TSpaceWindow::MakeMapMenu(int x, int y) {
    auto* menu = new QMenu(this);
    const TChangeMap& map = form_.Map();
    const std::optional<std::size_t> tile = map.TileAt(x, y);
    QAction* goIn = menu->addAction(QStringLiteral("Go into this folder"),
                                    [this, x, y] { form_.Map_DoubleClick(x, y); });
    goIn->setEnabled(tile && map.Tiles()[*tile].foldersBelow);
    QAction* up = menu->addAction(QStringLiteral("Up one level"), [this] { form_.Map_GoUp(); });
    up->setEnabled(!map.ParentFolder().empty());
    menu->addSeparator();
    QAction* history = menu->addAction(QString::fromLatin1(form::kHistoryMenuItem),
                                       [this, x, y] { form_.Map_FolderHistory(x, y); });
    history->setEnabled(tile.has_value());
    menu->addAction(Act_Compare);
    menu->addSeparator();
    AddViewChoices(menu);
    return menu;
}

void TSpaceWindow::AddMapChoice(QMenu* menu) {
    menu->addSeparator();
    QAction* choice = menu->addAction(QString::fromLatin1(form::kShowMapMenuItem),
                                      [this] { form_.ListView_ShowMap(!form_.MapShown()); });
    choice->setCheckable(true);
    choice->setChecked(form_.MapShown());
}

// A window as small as it first opens has no room for both; it grows to give the map about
// the list's width, as far as the screen allows.
void TSpaceWindow::ShowMap(bool shown) {
    MapView->setVisible(shown);
    if (!shown)
        return;
    const int wanted = 2 * qtwindow::kClientSize.width();
    if (width() < wanted && !isMaximized() && !isFullScreen()) {
        const int room = screen() ? screen()->availableGeometry().width() : wanted;
        resize(std::min(wanted, room), height());
    }
    const int half = ListSplitter->width() / 2;
    ListSplitter->setSizes({half, ListSplitter->width() - half});
    MapView->update();
}

void TSpaceWindow::RedrawMap() {
    MapView->update();
}

void TSpaceWindow::SelectRow(int row) {
    const QModelIndex index = model_.index(row, 0);
    if (!index.isValid()) {
        ListView->clearSelection();
        return;
    }
    ListView->setCurrentIndex(index);
    ListView->scrollTo(index);
}
