/*
 * Builds the Qt dialogs of a drive's history: a chart of one folder's own and subtree bytes over
 * its snapshots, and a table of snapshots from which one is chosen to compare with. Snapshot
 * moments are seconds since the epoch; the chart's x values are those seconds times 1000, the
 * milliseconds QDateTimeAxis works in. Figures are divided by a unit that ChartUnit picks from the
 * largest figure, and the same unit labels the value axis and the hover tool tip. MakeChoiceTable
 * is shared with the files dialog.
 */
#include "ui/qt/HistoryDialogs.h"

#include <algorithm>
#include <cmath>

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include "ui/HistoryText.h"
#include "ui/qt/QtText.h"

namespace qtwindow {

namespace {

constexpr QSize kChartSize{640, 400};
constexpr QSize kSnapshotListSize{520, 320};
constexpr int kMostDateTicks = 6;

// The moment in the user's locale, in short form, for the tool tip.
QString LocalDate(std::int64_t moment) {
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(moment), QLocale::ShortFormat);
}

// The local calendar day as a Julian day number, so two moments on the same day give the same
// number; ChartTimeLabels uses it to tell whether all snapshots fall on one day.
std::int64_t LocalDay(std::int64_t moment) {
    return QDateTime::fromSecsSinceEpoch(moment).date().toJulianDay();
}

// The mouse on a point of either line shows that snapshot's figures.
void ShowPointOnHover(QLineSeries* series, const TFolderHistory& history,
                      const form::TByteUnit& unit) {
    // The lambda keeps its own copy of the points and the unit, so the tool tip keeps working
    // however long `history` lives.
    QObject::connect(
        series, &QLineSeries::hovered, series,
        [series, points = history.points, unit](const QPointF& where, bool entered) {
            if (!entered) {
                QToolTip::hideText();
                return;
            }
            // The hovered position is in milliseconds, so each moment is scaled by 1000 before the
            // distances are compared; the closest snapshot on the x axis wins.
            const auto nearest =
                std::min_element(points.begin(), points.end(), [&](const auto& a, const auto& b) {
                    return std::abs(static_cast<double>(a.moment) * 1000.0 - where.x()) <
                           std::abs(static_cast<double>(b.moment) * 1000.0 - where.x());
                });
            // With no points min_element returns end, and no tool tip is shown.
            if (nearest == points.end())
                return;
            QToolTip::showText(QCursor::pos(),
                               Text(form::ChartPointText(LocalDate(nearest->moment).toStdString(),
                                                         *nearest, unit)));
        });
}

QLineSeries* MakeSeries(const char* name, const TFolderHistory& history,
                        const form::TByteUnit& unit, std::int64_t TFolderHistoryPoint::*value) {
    // Each point is placed at its moment in milliseconds and its figure in the chosen unit, read
    // through the member pointer `value` (own or subtree).
    auto* series = new QLineSeries;
    series->setName(QString::fromLatin1(name));
    series->setPointsVisible(true);
    for (const TFolderHistoryPoint& point : history.points)
        series->append(static_cast<qreal>(point.moment) * 1000.0,
                       static_cast<qreal>(point.*value) / unit.bytes);
    ShowPointOnHover(series, history, unit);
    return series;
}

// Snapshots of one day are told apart by their times, and the day is said once, in the title.
void AttachAxes(QChart* chart, const TFolderHistory& history, const form::TByteUnit& unit,
                double largest) {
    auto* time = new QDateTimeAxis;
    // With Times, the axis shows times of day and the date goes once into the axis title, taken
    // from the first point.
    const form::TimeLabels labels = form::ChartTimeLabels(history.points, LocalDay);
    if (labels == form::TimeLabels::Times) {
        time->setFormat(QLocale().timeFormat(QLocale::ShortFormat));
        time->setTitleText(
            QLocale().toString(QDateTime::fromSecsSinceEpoch(history.points.front().moment).date(),
                               QLocale::ShortFormat));
    } else {
        time->setFormat(QLocale().dateFormat(QLocale::ShortFormat));
        time->setTitleText(QStringLiteral("Date"));
    }
    const form::TChartSpan span = form::ChartSpan(history.points, labels);
    time->setRange(QDateTime::fromSecsSinceEpoch(span.first),
                   QDateTime::fromSecsSinceEpoch(span.last));
    // One tick per snapshot, but at least 2 and at most kMostDateTicks: one snapshot gives 2
    // ticks, ten give 6.
    time->setTickCount(std::clamp(static_cast<int>(history.points.size()), 2, kMostDateTicks));
    auto* bytes = new QValueAxis;
    bytes->setTitleText(QString::fromLatin1(unit.name));
    bytes->setLabelFormat(QString::fromLatin1(form::ChartFigureFormat(unit)));
    // The top is ChartTop of the largest figure in the unit, with kChartSteps + 1 ticks so that
    // every step has a line at both ends.
    bytes->setRange(0, form::ChartTop(largest / unit.bytes));
    bytes->setTickCount(form::kChartSteps + 1);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(bytes, Qt::AlignLeft);
    // Only series already in the chart are attached, so AttachAxes must run after both series are
    // added.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(time);
        series->attachAxis(bytes);
    }
}

} // namespace

QDialog* MakeFolderHistoryDialog(const TFolderHistory& history, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(PathText(history.title));
    // The largest of every own and subtree figure, or 0 with no points; it picks the unit and the
    // axis top.
    std::int64_t largest = 0;
    for (const TFolderHistoryPoint& point : history.points)
        largest = std::max({largest, point.own, point.subtree});
    const form::TByteUnit unit = form::ChartUnit(largest);
    auto* chart = new QChart;
    chart->addSeries(
        MakeSeries(form::kSubtreeSeries, history, unit, &TFolderHistoryPoint::subtree));
    chart->addSeries(MakeSeries(form::kOwnSeries, history, unit, &TFolderHistoryPoint::own));
    // AttachAxes reads points.front(), so it is skipped when there are no points.
    if (!history.points.empty())
        AttachAxes(chart, history, unit, static_cast<double>(largest));
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart);
    view->setObjectName(QString::fromLatin1(kChartName));
    view->setRenderHint(QPainter::Antialiasing);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(view, 1);
    if (!history.note.empty()) {
        auto* note = new QLabel(PathText(history.note));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->resize(kChartSize);
    return dialog;
}

namespace {

// A damaged snapshot's cells get no flags, so they cannot be selected or chosen; only usable rows
// right-align their figure columns.
void FillSnapshotTable(QTableWidget* table, const std::vector<TSnapshotRow>& rows) {
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Snapshot"), QStringLiteral("Total bytes"), QStringLiteral("Change")});
    table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const TSnapshotRow& snapshot = rows[static_cast<std::size_t>(row)];
        const QString texts[] = {PathText(snapshot.moment), Text(snapshot.total),
                                 PathText(snapshot.change)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setFlags(snapshot.damaged ? Qt::NoItemFlags
                                            : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (column > 0 && !snapshot.damaged)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
}

// The newest snapshot that can be chosen, so that Enter compares with it at once.
int NewestUsable(const std::vector<TSnapshotRow>& rows) {
    // Searches from the last row back; -1 when there are no rows or every row is damaged.
    for (std::size_t i = rows.size(); i > 0; --i)
        if (!rows[i - 1].damaged)
            return static_cast<int>(i - 1);
    return -1;
}

} // namespace

// Whole rows are selected, one at a time, and nothing is editable; rows are a little taller than
// the font, and the last column takes the spare width.
QTableWidget* MakeChoiceTable(const char* name) {
    auto* table = new QTableWidget;
    table->setObjectName(QString::fromLatin1(name));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QDialog* MakeSnapshotDialog(const std::string& title, const std::vector<TSnapshotRow>& rows,
                            QWidget* parent) {
    auto* dialog = new QDialog(parent);
    // The window title is fixed, while the caller's `title` becomes the heading above the table.
    dialog->setWindowTitle(QString::fromLatin1(form::kCompareTitle));
    auto* heading = new QLabel(Text(title));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QTableWidget* table = MakeChoiceTable(kSnapshotTableName);
    FillSnapshotTable(table, rows);
    // With no usable row nothing is made current.
    if (const int newest = NewestUsable(rows); newest >= 0) {
        table->setCurrentCell(newest, 0);
        table->scrollToItem(table->item(newest, 0));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Compare"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click on a row accepts, just like Compare.
    QObject::connect(table, &QTableWidget::cellDoubleClicked, dialog, &QDialog::accept);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(heading);
    column->addWidget(table, 1);
    column->addWidget(buttons);
    dialog->resize(kSnapshotListSize);
    return dialog;
}

} // namespace qtwindow
