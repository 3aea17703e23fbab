#pragma once
// Varnhold's main window in Qt 6 Widgets. It builds every part of the window under its name,
// routes each event to its handler in Tfrm_Space and implements TFormParts for it; it holds no
// behaviour of its own beyond looks.

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "ui/FormParts.h"
#include "ui/Tfrm_Space.h"
#include "ui/qt/ClickPanel.h"
#include "ui/qt/DriveBox.h"
#include "ui/qt/MapView.h"
#include "ui/qt/ResultModel.h"
#include "ui/qt/ResultView.h"

namespace qtwindow {
// The program icon, from the compiled-in resources.
[[nodiscard]] QIcon ProgramIcon();
// The size of the window's client area when it first shows.
inline constexpr QSize kClientSize{481, 251};
inline constexpr int kChangeColumnWidth = 100;
} // namespace qtwindow

class TSpaceWindow final : public QMainWindow, private TFormParts {
    Q_OBJECT

public:
    explicit TSpaceWindow(TFormServices services = TFormServices::System(),
                          QWidget* parent = nullptr);
    ~TSpaceWindow() override;

    // Runs the creation handler; call once, before the window is first shown.
    void Create();
    [[nodiscard]] Tfrm_Space& Form() { return form_; }
    [[nodiscard]] TResultModel& Model() { return model_; }
    [[nodiscard]] TFormParts& Parts() { return *this; }
    // The context menu of the list's row `row` (Open folder, Copy path, Copy row), owned by the
    // caller; the view shows it where the user asked for it.
    [[nodiscard]] QMenu* MakeRowMenu(int row);
    // The list's context menu: the row menu of `row` (none: the empty area or the header), then
    // the choice between folders' own changes and subtree totals. Owned by the caller.
    [[nodiscard]] QMenu* MakeListMenu(int row);
    // The map's context menu at its pixel (`x`, `y`): going in and up, the history of the tile's
    // folder, then what the list's menu offers. Owned by the caller.
    [[nodiscard]] QMenu* MakeMapMenu(int x, int y);

    // The parts, by the names the window's behaviour was designed with. Owned by Qt's parent
    // chain; public like a form designer's fields, so that tests can look at them.
    TResultView* ListView = nullptr;
    // The map of the change, beside the list while the list's menu shows it.
    TMapView* MapView = nullptr;
    QSplitter* ListSplitter = nullptr;
    QList<QIcon> ImageList;
    QList<QAction*> ActionList;
    QAction* Act_Go = nullptr;
    QAction* Act_Load = nullptr;
    QAction* Act_SaveAs = nullptr;
    QAction* Act_SaveAsDefault = nullptr;
    QFileDialog* OpD = nullptr;
    QFileDialog* SvD = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusText = nullptr;
    // Beside the status text while a Check walks: the folders walked and the share of the
    // baseline's folders.
    QLabel* ProgressText = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QFrame* pnl_Top = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* ToolButton3 = nullptr;
    TDriveBox* CBx_Drives = nullptr;
    QAction* ToolButton1 = nullptr;
    QToolButton* TlBt_Go = nullptr;
    QAction* ToolButton2 = nullptr;
    QToolButton* TlBt_Load = nullptr;
    QToolButton* TlBt_SaveAs = nullptr;
    QToolButton* TlBt_SaveAsDefault = nullptr;
    TClickPanel* pnl_Mornat = nullptr;
    QAction* ToolButton4 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QAction* Act_Help = nullptr;
    QLabel* lbl_Unreadable = nullptr; // how many folders the last walk could not read
    // Ctrl+Q: closes the window, as the window's close button does.
    QAction* Act_Close = nullptr;
    // Esc: stops a running Check.
    QAction* Act_Cancel = nullptr;
    // Ctrl+H: compares the list's database with a snapshot of the drive's history.
    QAction* Act_Compare = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Construction, by concern.
    void MakePictures();
    void MakeActions();
    [[nodiscard]] QAction* MakeAction(int picture, const char* caption, const char* hint,
                                      QKeySequence shortcut, void (Tfrm_Space::*handler)());
    void MakeHistoryActions();
    void MakeDialogs();
    void MakeTopStrip();
    void MakeToolBar(QWidget* strip);
    [[nodiscard]] QToolButton* MakeButton(QAction* action);
    void MakeList();
    void ConnectList();
    void AddHistoryItems(QMenu* menu, int row);
    void ShowListMenu(QWidget* source, const QPoint& where, int row);
    void AddViewChoices(QMenu* menu);
    void AddCountChoices(QMenu* menu);
    [[nodiscard]] QSplitter* MakeMapBesideList();
    void AddMapChoice(QMenu* menu);
    // Widens the "Change" column to its widest text when it is narrower.
    void FitChangeColumn();
    void MakeStatusBar();

    // TFormParts
    void SetStatusText(const std::string& text) override;
    void SetProgress(std::optional<TWalkProgress> progress) override;
    void SetGoEnabled(bool enabled) override;
    void SetDriveItems(const std::vector<std::string>& items, int chosen) override;
    [[nodiscard]] std::string DriveText() const override;
    void SetDriveHint(const std::string& text) override;
    void SetDrivesEnabled(bool enabled) override;
    void ClearRows() override;
    void AppendRows(std::vector<TListRow> rows) override;
    void SetUnreadableNote(const std::string& text) override;
    void SetSortIndicator(int column, bool descending) override;
    void SetPlaceholder(const std::string& text) override;
    void CopyToClipboard(const std::string& text) override;
    void SelectRow(int row) override;
    void ShowMap(bool shown) override;
    void RedrawMap() override;
    [[nodiscard]] std::optional<std::string> ChooseFileToLoad(const std::string& folder) override;
    [[nodiscard]] std::optional<std::string> ChooseFileToSave(const std::string& folder) override;
    void ShowInformation(const std::string& text) override;
    [[nodiscard]] bool Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowFolderHistory(const TFolderHistory& history) override;
    [[nodiscard]] std::optional<std::size_t>
    ChooseSnapshot(const std::string& title, const std::vector<TSnapshotRow>& rows) override;
    [[nodiscard]] std::optional<TFileChoice> ChooseFile(const std::string& title,
                                                        const std::vector<TFileRow>& rows,
                                                        const std::string& note) override;
    void CloseWindow() override;

    int RunBox(QMessageBox::Icon icon, const QString& title, const std::string& text,
               QMessageBox::StandardButtons buttons);
    [[nodiscard]] std::optional<std::string> RunFileDialog(QFileDialog* dialog,
                                                           const std::string& folder);

    TResultModel model_;
    Tfrm_Space form_;
    bool shown_ = false;
    bool drivesHadFocus_ = false;
    // Asks for the walk's figures while the progress shows.
    QTimer progressPoll_;
};
