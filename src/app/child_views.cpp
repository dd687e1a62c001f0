#include "app/child_views.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "resources/main_strings.h"

namespace calimor {

HeadedPane::HeadedPane(const QString& heading, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), heading_(new QLabel(heading, this)) {
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(2);
    heading_->setObjectName("paneHeading");
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    heading_->setAutoFillBackground(true);
    heading_->setBackgroundRole(QPalette::Mid);
    heading_->setForegroundRole(QPalette::Light);
    heading_->setContentsMargins(6, 3, 6, 3);
    layout_->addWidget(heading_);
    layout_->addStretch(1);
}

void HeadedPane::setContent(QWidget* content) {
    if (content_) {
        layout_->removeWidget(content_);
        delete content_;
    } else {
        delete layout_->takeAt(1);  // the stretch
    }
    content_ = content;
    content_->setParent(this);
    layout_->addWidget(content_, 1);
}

QString HeadedPane::heading() const { return heading_->text(); }

CChildView2::CChildView2(QWidget* parent)
    : HeadedPane(QString::fromStdString(mainString(str::ListOfActions)), parent) {
    setObjectName("CChildView2");
}

CChildView::CChildView(QSplitter* splitter, QWidget* parent)
    : HeadedPane(QString::fromStdString(mainString(str::SelectedActionsHeading)), parent),
      splitter_(splitter) {
    setObjectName("CChildView");
}

void CChildView::setRememberedSplit(int height) {
    splitHeight_ = height;
    const int total = splitter_->height();
    splitter_->setSizes({height, std::max(1, total - height)});
    paneCollapsed_ = false;
}

void CChildView::openPane() {
    if (!paneCollapsed_) return;
    const QList<int> sizes = splitter_->sizes();
    const int top = sizes.value(0);
    const int total = top + sizes.value(1);
    const int wanted = splitHeight_ != -1 ? splitHeight_ : top * 2 / 3;
    splitter_->setSizes({wanted, std::max(1, total - wanted)});
    paneCollapsed_ = false;
}

}  // namespace calimor
