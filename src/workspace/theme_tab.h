#pragma once

#include <QComboBox>
#include <QWidget>
#include <functional>

#include "actions/action_list.h"

namespace calimor {

class ActionRowSink;
struct WorkspaceContext;

// The theme drop-down: the themes of a view tree, indented by depth, each with its picture.
class CMyExtGridCellComboBox_Theme : public QComboBox {
    Q_OBJECT
public:
    explicit CMyExtGridCellComboBox_Theme(QWidget* parent = nullptr);
};

// The "Themes" tab of the action browser: a theme drop-down and a "Display:" choice. Choosing
// a theme fills the browser with the actions below it in the view of the chosen display.
class CDialogSelTheme : public QWidget {
    Q_OBJECT
public:
    // Runs `deliver` later on this window's thread, after a listing job went through the job
    // queue; without one, the next turn of the event loop.
    using ListingJob = std::function<void(std::function<void()> deliver)>;

    CDialogSelTheme(WorkspaceContext& context, ActionRowSink& rows, QWidget* parent = nullptr);

    void setListingJob(ListingJob job) { listingJob_ = std::move(job); }

    // Reads <IndFT> and <IndT> and shows the theme they name.
    void initialise();
    void chooseDisplay(int displayIndex);
    void chooseTheme(int itemIndex);
    // The action list changed (personal actions added, changed or removed): the tree is built
    // again and, with `refillRows`, the chosen theme's rows are listed again.
    void rebuildView(bool refillRows);

    int themeIndex() const { return themeIndex_; }
    int displayIndex() const { return displayIndex_; }
    QString chosenThemeText() const { return chosenText_; }
    bool loading() const { return loading_; }
    CMyExtGridCellComboBox_Theme* themeBox() const { return themes_; }
    QComboBox* displayBox() const { return display_; }

private:
    void buildThemeList();
    void deliverRows();

    WorkspaceContext& context_;
    ActionRowSink& rows_;
    ListingJob listingJob_;
    CMyExtGridCellComboBox_Theme* themes_;
    QComboBox* display_;
    CListeOption tree_;
    std::vector<const ActionRecord*> themeNodes_;  // by item index
    const ActionRecord* chosen_ = nullptr;
    int themeIndex_ = 0;
    int displayIndex_ = 0;
    QString chosenText_;
    bool loading_ = false;
    int generation_ = 0;
};

}  // namespace calimor
