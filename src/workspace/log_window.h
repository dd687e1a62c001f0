#pragma once

#include <QDateTime>
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "actions/action_line.h"
#include "workspace/grid_owner.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QToolBar;

namespace calimor {

class ApplicationTarget;
class WaitCursor;
class WorkspaceGrid;
struct WorkspaceContext;
struct WorkspaceLayout;

// The log window: the change log files of every day (archives), one of them loaded into the
// window's own list and shown whole or filtered by a search; from the shown lines the user
// applies a wanted value again, restores an old value, deletes lines or the whole archive.
//
// A large archive is read on a thread of its own, and its rows are added a few milliseconds'
// worth per turn of the event loop (the progress bar showing), so the window keeps painting
// and answering while 100,000 lines come in; a small one is read and shown at once.
class CDialogHistoOption : public QDialog, public GridOwner {
    Q_OBJECT
public:
    enum Column { ColId, ColDate, ColAction, ColDescription, ColOs, ColComputers, ColUser, ColOldValue,
                  ColWanted, ColResult, ColumnCount };
    static constexpr int kMaxArchives = 1000;

    // `todayText` names today's archive; `application` receives the lines made here.
    CDialogHistoOption(WorkspaceContext& context, std::string todayText, ApplicationTarget* application,
                       QWidget* parent = nullptr);
    ~CDialogHistoOption() override;

    WorkspaceGrid* grid() const { return grid_; }
    QToolBar* toolBar() const { return toolBar_; }
    QComboBox* archiveBox() const { return archives_; }
    QComboBox* searchBox() const { return search_; }
    const LineList& logLines() const { return log_; }
    const std::string& loadedArchive() const { return loadedArchive_; }
    std::string logFolder() const;
    std::string historyFile() const;

    void showAll();
    void searchLog();
    // An archive is being read or its rows added.
    bool isShowing() const { return reading_ || filling_.has_value(); }
    void refreshArchives();
    void reapplySelected();
    void restoreSelected();
    void deleteLogLines();
    void deleteArchive();
    void emptyGrid();

    void contributeLayout(WorkspaceLayout& layout) const;

    // GridOwner
    void apply() override { reapplySelected(); }
    void restore() override { restoreSelected(); }
    void deleteSelected() override { deleteLogLines(); }
    void clear() override { deleteArchive(); }
    void startSearch() override { searchLog(); }
    void eraseAll() override { emptyGrid(); }

private:
    void buildControls();
    void enableCommands();
    void enableArchiveControls();
    void onFieldToggled();
    void readHistory();
    void saveHistory(const QString& expression);
    // The file of an archive; empty for a name that is not a plain file name.
    std::string archiveFile(const std::string& name) const;
    // Empties the grid and shows every line of the shown archive, or those that match
    // `expression`, once the archive is loaded.
    void startShowing(std::optional<QString> expression);
    // Loads the shown archive; false while it is read on its own thread (the rows come when it
    // has been read).
    bool loadShownArchive();
    void archiveRead(int generation);
    // Rows come from the start of the log list.
    void startFilling();
    // Adds the rows of the next lines, as many as fit in a turn.
    void fillSome();
    void finishFilling();
    // No more rows come for the current View all or Search (a read in progress goes on, and
    // its lines are kept, not shown).
    void stopShowing();
    // Whatever is being read or shown is finished now (for the operations that change the log
    // list or its file).
    void settle();
    // What one search learns once: the expression as compared, and whether each title and
    // description text matches.
    struct SearchMemo {
        QString wanted;
        std::string wantedBytes;  // `wanted` in UTF-8
        std::string upper;        // room for a text being upper-cased
        std::unordered_map<std::int64_t, bool> texts[2];
    };
    bool matches(const ActionLine& line, const QString& expression, SearchMemo& memo) const;
    // Fills row `row` of the grid with the line.
    void showRow(int row, const ActionLine& line);
    void removeSelectedArchiveEntry();

    WorkspaceContext& context_;
    std::string todayText_;
    ApplicationTarget* application_;
    LineList log_;
    // What a file was when it was read: the same size and time of the last write.
    struct FileStamp {
        bool known = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const FileStamp& other) const = default;
    };
    static FileStamp stampOf(const std::string& file);

    // An archive being read on its own thread, by generation; the newest is the one awaited.
    struct Reading {
        std::thread thread;
        LineList lines;
    };
    std::map<int, std::unique_ptr<Reading>> readings_;
    int readGeneration_ = 0;
    bool reading_ = false;
    // The View all or Search whose rows are being added.
    struct Filling {
        std::optional<QString> expression;
        LineList::const_iterator next;
        int done = 0;
        std::unique_ptr<SearchMemo> memo;
    };
    // What is shown once the read in progress ends.
    bool showWhenRead_ = false;
    std::optional<QString> readExpression_;
    std::optional<Filling> filling_;
    bool fillQueued_ = false;
    std::unique_ptr<WaitCursor> busy_;

    std::string loadedArchive_;
    FileStamp loadedStamp_;
    std::unordered_map<std::string, QDateTime> readDates_;  // the dates of the lines being shown
    int loadedLines_ = 0;  // lines read from the loaded archive's file (and written back)

    QToolBar* toolBar_;
    QComboBox* archives_;
    QPushButton* viewAll_;
    QComboBox* search_;
    QPushButton* searchButton_;
    QPushButton* clearButton_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QCheckBox* fields_[4];  // Title, Description, Computer, User
    QCheckBox* success_;
    QCheckBox* failure_;
    QProgressBar* progress_;
    WorkspaceGrid* grid_;
};

}  // namespace calimor
