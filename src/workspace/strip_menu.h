#pragma once

#include <QMenu>

namespace calimor {

// A popup menu with the program's painted left strip: a vertical gradient from black to
// RGB(100, 100, 255) with the product name written upwards in a heavy serif, with a shadow.
class StripMenu : public QMenu {
    Q_OBJECT
public:
    explicit StripMenu(QWidget* parent = nullptr);
    explicit StripMenu(const QString& title, QWidget* parent = nullptr);

    static constexpr int kStripWidth = 20;
    // The strip's font: Times New Roman, heavy, 14 px; any serif when it is not installed.
    static QFont stripFont();
    // The strip's text (the product name).
    static QString stripText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
};

}  // namespace calimor
