#pragma once

#include <QHeaderView>

namespace calimor::regedit {

// A list header that draws the section of the column sorted last itself: the button face,
// the title on one line cut with an ellipsis, and at its right end a small triangle outlined
// in the highlight and shadow colours, pointing up for an ascending order and down for a
// descending one, as large as a space of the header's font.
class SortHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SortHeader(QWidget* parent = nullptr);

    void setSorted(int section, bool ascending);
    int sortedSection() const { return section_; }
    bool ascending() const { return ascending_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int section_ = -1;
    bool ascending_ = true;
};

}  // namespace calimor::regedit
