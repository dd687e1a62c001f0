#pragma once

#include <QMainWindow>

#include "app/catalog_binding.h"
#include "app/program_values.h"

namespace calimor {

class CListeOption;

// Command numbers of the frame's menu.
namespace cmd {
inline constexpr int Exit = 57665;
inline constexpr int About = 57664;
}  // namespace cmd

// The program's top-level frame. On creation it fills the action list (catalog library, then
// personal actions); on close it saves the list and unloads the catalog library.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(const ProgramValues& values, CListeOption& actions, QWidget* parent = nullptr);
    ~CMainFrame() override;

    const CatalogBinding& catalog() const { return catalog_; }
    QAction* command(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, int id, const QString& text);
    void showAbout();

    const ProgramValues& values_;
    CListeOption& actions_;
    CatalogBinding catalog_;
    bool saved_ = false;
};

}  // namespace calimor
