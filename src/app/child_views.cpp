#include "app/child_views.h"

#include <QEvent>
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
    // A drag of the user's wins over a height still waiting to be applied.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        pendingTop_ = -1;
        pendingTwoThirds_ = false;
    });
}

void CChildView::setRememberedSplit(int height) {
    splitHeight_ = height;
    paneCollapsed_ = false;
    keepTopHeight(height);
}

void CChildView::openPane() {
    if (!paneCollapsed_) return;
    paneCollapsed_ = false;
    if (splitHeight_ != -1) {
        keepTopHeight(splitHeight_);
    } else if (splitterHasItsSize()) {
        keepTopHeight(splitter_->sizes().value(0) * 2 / 3);
    } else {
        pendingTwoThirds_ = true;
        keepTopHeight(-1);
    }
}

bool CChildView::splitterHasItsSize() const {
    return splitter_->isVisible() && splitter_->testAttribute(Qt::WA_WState_Created) &&
           !splitter_->window()->testAttribute(Qt::WA_PendingResizeEvent);
}

void CChildView::keepTopHeight(int height) {
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    pendingTop_ = height;
    if (splitterHasItsSize()) {
        applyPending();
        return;
    }
    // Applied when the splitter is shown at its size.
    splitter_->installEventFilter(this);
}

void CChildView::applyPending() {
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (pendingTwoThirds_) {
        // Until then the top pane filled the client area.
        pendingTop_ = total * 2 / 3;
        pendingTwoThirds_ = false;
    }
    if (pendingTop_ < 0 || total <= 0) return;
    splitter_->setSizes({pendingTop_, std::max(1, total - pendingTop_)});
}

bool CChildView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == splitter_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        splitterHasItsSize() && (pendingTop_ >= 0 || pendingTwoThirds_)) {
        applyPending();
    }
    return HeadedPane::eventFilter(watched, event);
}

}  // namespace calimor
