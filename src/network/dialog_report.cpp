/*
 * Records the explorer's network steps as a header-less tree: each addReportEntry call appends an
 * expanded top-level entry titled by the step, with two children, the current date in the locale's
 * short format and the message, whose pictures show success or failure.
 */
#include "network/dialog_report.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "network/explorer_pictures.h"
#include "resources/main_strings.h"

namespace calimor {
namespace {
// Indexes into the list from reportPictures, so the order of its pictures must match these values.
enum Picture { StepDone = 0, SuccessMessage = 1, Date = 2, StepFailed = 3, FailureMessage = 4 };
}

CDialogReport::CDialogReport(QWidget* parent) : QWidget(parent), tree_(new QTreeWidget(this)) {
    setObjectName("CDialogReport");
    tree_->setObjectName("tree6024");
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->header()->setStretchLastSection(false);
    // The single column takes the width of its widest text instead of the view's width.
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
}

void CDialogReport::addReportEntry(const QString& title, bool success, const QString& message) {
    const QList<QIcon>& pictures = reportPictures();
    auto* entry = new QTreeWidgetItem(tree_, {title});
    entry->setIcon(0, pictures.at(success ? StepDone : StepFailed));
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // Main string 140 is a pattern whose "%ls" takes the formatted date.
    auto* date = new QTreeWidgetItem(entry, {QString::fromStdString(mainString(140)).replace("%ls", now)});
    date->setIcon(0, pictures.at(Date));
    auto* text = new QTreeWidgetItem(entry, {message});
    text->setIcon(0, pictures.at(success ? SuccessMessage : FailureMessage));
    entry->setExpanded(true);
}

}  // namespace calimor
