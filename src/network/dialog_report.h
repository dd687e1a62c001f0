#pragma once

#include <QWidget>

class QTreeWidget;

namespace calimor {

// The network connection report: one entry per network operation of the explorer, with its
// title, its date and its message, kept for the whole run.
class CDialogReport : public QWidget {
    Q_OBJECT
public:
    explicit CDialogReport(QWidget* parent = nullptr);

    void addReportEntry(const QString& title, bool success, const QString& message);
    QTreeWidget* tree() const { return tree_; }

private:
    QTreeWidget* tree_;
};

}  // namespace calimor
