// The domains explorer in the main window: its "Display:" choice kept in View_pos.ini, and the
// favourites following the browser's Favorite marks.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/main_frame.h"
#include "frame_fixture.h"
#include "gui_harness.h"
#include "network/dialog_explorer.h"
#include "network/explorer_tree.h"
#include "workspace/browser_window.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

class FrameExplorerTest : public test::FrameFixture {
protected:
    static std::string readFile(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string out;
        if (!f) return out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
        std::fclose(f);
        return out;
    }
    static QStringList favourites(CDialogExplorer* explorer) {
        QStringList out;
        QTreeWidget* tree = explorer->tree();
        QTreeWidgetItem* shortcuts = tree->topLevelItem(2);
        QTreeWidgetItem* node = shortcuts ? shortcuts->child(0) : nullptr;
        for (int i = 0; node && i < node->childCount(); ++i) out << node->child(i)->text(0);
        return out;
    }
};

TEST_F(FrameExplorerTest, DisplayChoiceComesBackAndIsSavedAtClose) {
    {
        std::FILE* f = std::fopen(config("View_pos.ini").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("<IndT> 0\r\n<IndF> 3\r\n", f);
        std::fclose(f);
    }
    auto frame = start();
    CDialogExplorer* explorer = frame->explorer();
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->displayBox()->currentText(), "Actions not applied");
    EXPECT_EQ(explorer->tree()->topLevelItemCount(), 3);
    explorer->displayBox()->setFocus();
    QTest::keyClick(explorer->displayBox(), Qt::Key_Down);
    EXPECT_EQ(explorer->displayIndex(), 4);
    frame->close();
    EXPECT_NE(readFile(config("View_pos.ini")).find("<IndF> 4\r\n"), std::string::npos);
}

TEST_F(FrameExplorerTest, FavouritesShownInTheBrowserAndUncheckedThere) {
    std::filesystem::copy_file(FAKE_CATALOG, values_.catalogPath(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(std::filesystem::path(values_.stateFilePath()).parent_path());
    {
        std::FILE* f = std::fopen(values_.stateFilePath().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("100#66\r\n", f);
        std::fclose(f);
    }
    auto frame = start();
    CDialogExplorer* explorer = frame->explorer();
    ASSERT_TRUE(explorer);
    ASSERT_EQ(favourites(explorer), (QStringList{"First action"}));

    // Selecting "My favorite actions" shows its actions in the browser.
    QTreeWidget* tree = explorer->tree();
    QTreeWidgetItem* node = tree->topLevelItem(2)->child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    WorkspaceGrid* grid = frame->browser()->grid();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, CDialogPrincip::ColAction).data().toString(), "First action");
    ASSERT_TRUE(grid->isChecked(0, CDialogPrincip::ColFavourite));

    // Its Favorite mark cleared in the browser takes it out of the favourites.
    harness::clickCell(grid, 0, CDialogPrincip::ColFavourite);
    EXPECT_FALSE(grid->isChecked(0, CDialogPrincip::ColFavourite));
    EXPECT_TRUE(favourites(explorer).isEmpty());
    harness::clickCell(grid, 0, CDialogPrincip::ColFavourite);
    EXPECT_EQ(favourites(explorer), (QStringList{"First action"}));
}

}  // namespace
}  // namespace calimor
