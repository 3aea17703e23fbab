// The result list: its columns, its row menu, and the rows and notes it shows.
#include <algorithm>
#include <memory>

#include <QActionGroup>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/ResultList.h"
#include "ui/qt/QtText.h"
#include "ui/qt/SpaceWindow.h"

namespace {

using qtwindow::PathText;
using qtwindow::Text;

QString PngBase64(const QPixmap& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

} // namespace

// "Folder" takes what "Change" leaves, also when rows bring a vertical scroll bar. "Change" is
// at least its usual width and as wide as its widest text; the user may drag it wider.
void TSpaceWindow::MakeList() {
    ListView = new TResultView;
    ListView->setModel(&model_);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true); // a million rows scroll without measuring each
    ListView->setSortingEnabled(false);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setAllColumnsShowFocus(true);
    ListView->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = ListView->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSectionResizeMode(TResultModel::FolderColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(TResultModel::ChangeColumn, QHeaderView::Interactive);
    header->resizeSection(TResultModel::ChangeColumn, qtwindow::kChangeColumnWidth);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnl_Top);
    ListSplitter = MakeMapBesideList();
    column->addWidget(ListSplitter, 1);
    lbl_Unreadable = new QLabel;
    lbl_Unreadable->setContentsMargins(4, 3, 4, 3);
    lbl_Unreadable->setWordWrap(true);
    lbl_Unreadable->hide();
    column->addWidget(lbl_Unreadable);
    setCentralWidget(central);
    ConnectList();
}

// The header sorts, a row opens with a double click or Enter, and the list and its header offer
// their menus.
void TSpaceWindow::ConnectList() {
    QHeaderView* header = ListView->header();
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { form_.ListView_ColumnClick(column); });
    ListView->SetOnOpen([this](int row) { form_.ListView_OpenFolder(row); });
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        ShowListMenu(ListView->viewport(), where, ListView->indexAt(where).row());
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& where) { ShowListMenu(header, where, -1); });
}

void TSpaceWindow::ShowListMenu(QWidget* source, const QPoint& where, int row) {
    const std::unique_ptr<QMenu> menu(MakeListMenu(row));
    menu->exec(source->mapToGlobal(where));
}

QMenu* TSpaceWindow::MakeListMenu(int row) {
    QMenu* menu = row >= 0 ? MakeRowMenu(row) : new QMenu(this);
    if (!menu->isEmpty())
        menu->addSeparator();
    AddViewChoices(menu);
    return menu;
}

// What the list shows: each folder's own change, or the totals of whole subtrees down to a
// depth; the choice in force is checked.
void TSpaceWindow::AddViewChoices(QMenu* menu) {
    const std::optional<int> depth = form_.SubtreeDepth();
    auto* choices = new QActionGroup(menu);
    QAction* own = menu->addAction(QStringLiteral("Show folders' own changes"),
                                   [this] { form_.ListView_ShowSubtrees(std::nullopt); });
    own->setCheckable(true);
    own->setChecked(!depth);
    choices->addAction(own);
    QMenu* subtrees = menu->addMenu(QStringLiteral("Show subtree totals"));
    for (int level = 1; level <= form::kDeepestSubtreeChoice; ++level) {
        const QString text = level == 1 ? QStringLiteral("1 level below the drive")
                                        : QStringLiteral("%1 levels below the drive").arg(level);
        QAction* choice =
            subtrees->addAction(text, [this, level] { form_.ListView_ShowSubtrees(level); });
        choice->setCheckable(true);
        choice->setChecked(depth == level);
        choices->addAction(choice);
    }
    AddCountChoices(menu);
}

// Which count the list compares: the lengths of the files, or the room they take on the disk.
void TSpaceWindow::AddCountChoices(QMenu* menu) {
    menu->addSeparator();
    auto* counts = new QActionGroup(menu);
    for (const auto& [measure, text] :
         {std::pair{database::Measure::Length, QStringLiteral("Count file lengths")},
          std::pair{database::Measure::Disk, QStringLiteral("Count bytes on disk")}}) {
        QAction* choice =
            menu->addAction(text, [this, measure = measure] { form_.ListView_UseCount(measure); });
        choice->setCheckable(true);
        choice->setChecked(form_.CountShown() == measure);
        counts->addAction(choice);
    }
    AddMapChoice(menu);
}

QMenu* TSpaceWindow::MakeRowMenu(int row) {
    auto* menu = new QMenu(this);
    const bool folder = form_.IsFolderRow(row);
    QAction* open = menu->addAction(QStringLiteral("Open folder"),
                                    [this, row] { form_.ListView_OpenFolder(row); });
    QAction* copyPath =
        menu->addAction(QStringLiteral("Copy path"), [this, row] { form_.ListView_CopyPath(row); });
    menu->addAction(QStringLiteral("Copy row"), [this, row] { form_.ListView_CopyRow(row); });
    open->setEnabled(folder);
    copyPath->setEnabled(folder);
    AddHistoryItems(menu, row);
    return menu;
}

// ---- TFormParts: the list ------------------------------------------------------------------

void TSpaceWindow::ClearRows() {
    model_.Clear();
}

void TSpaceWindow::AppendRows(std::vector<TListRow> rows) {
    model_.Append(std::move(rows));
    FitChangeColumn();
}

// Measured by shapes, each digit as the font's widest, so that a million rows cost a few
// measurements; the cell's margins as the style draws them come on top.
void TSpaceWindow::FitChangeColumn() {
    const QFontMetrics metrics(ListView->font());
    int digit = 0;
    char widestDigit = '0';
    for (char c = '0'; c <= '9'; ++c) {
        if (const int width = metrics.horizontalAdvance(QLatin1Char(c)); width > digit) {
            digit = width;
            widestDigit = c;
        }
    }
    int widest = 0;
    for (const std::string& shape : form::ChangeTextShapes(model_.Rows(), widestDigit))
        widest = std::max(widest, metrics.horizontalAdvance(Text(shape)));
    const int margins = 2 * ListView->TextMargin();
    QHeaderView* header = ListView->header();
    const int needed = std::max(qtwindow::kChangeColumnWidth, widest + margins);
    if (header->sectionSize(TResultModel::ChangeColumn) < needed)
        header->resizeSection(TResultModel::ChangeColumn, needed);
}

// The same mark as the rows it speaks of, so the eye goes from the note to them.
void TSpaceWindow::SetUnreadableNote(const std::string& text) {
    if (text.empty()) {
        lbl_Unreadable->hide();
        lbl_Unreadable->clear();
        return;
    }
    const int size = fontMetrics().height();
    const QPixmap mark = TResultModel::UnreadableMark().pixmap(size, size);
    lbl_Unreadable->setText(QStringLiteral("<img src=\"data:image/png;base64,%1\"> %2")
                                .arg(PngBase64(mark), Text(text).toHtmlEscaped()));
    lbl_Unreadable->show();
}

void TSpaceWindow::SetSortIndicator(int column, bool descending) {
    ListView->header()->setSortIndicator(column,
                                         descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TSpaceWindow::SetPlaceholder(const std::string& text) {
    ListView->SetPlaceholder(Text(text));
}

// Paths are bytes on this system, so the clipboard gets them as the file name codec reads them.
void TSpaceWindow::CopyToClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(PathText(text));
}
