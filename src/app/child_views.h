#pragma once

#include <QWidget>

class QLabel;
class QSplitter;
class QVBoxLayout;

namespace calimor {

// A pane of the main window's splitter: a heading above the window it hosts.
class HeadedPane : public QWidget {
    Q_OBJECT
public:
    HeadedPane(const QString& heading, QWidget* parent);
    // Puts `content` below the heading; the pane owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    QString heading() const;

private:
    QVBoxLayout* layout_;
    QLabel* heading_;
    QWidget* content_ = nullptr;
};

// The top pane: the list of actions (the action browser).
class CChildView2 : public HeadedPane {
    Q_OBJECT
public:
    explicit CChildView2(QWidget* parent);
};

// The bottom pane: the selected actions. It starts collapsed; the first selection tab opens
// it at the remembered split height, or at two thirds of the top pane's height.
class CChildView : public HeadedPane {
    Q_OBJECT
public:
    CChildView(QSplitter* splitter, QWidget* parent);

    bool paneCollapsed() const { return paneCollapsed_; }
    int splitHeight() const { return splitHeight_; }
    // The split read from the layout file at start-up: the pane counts as open.
    void setRememberedSplit(int height);
    // Called when the first selection tab is created.
    void openPane();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once the pane is open the top pane keeps its height in pixels: a taller window gives
    // the room to the bottom pane. A height asked for before the splitter has its real size
    // (while the frame is still being built) is applied when it gets it.
    void keepTopHeight(int height);
    bool splitterHasItsSize() const;
    void applyPending();

    QSplitter* splitter_;
    bool paneCollapsed_ = true;
    int splitHeight_ = -1;
    int pendingTop_ = -1;         // a top pane height to apply
    bool pendingTwoThirds_ = false;  // two thirds of the top pane's height, once it has one
};

}  // namespace calimor
