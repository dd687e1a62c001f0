#pragma once

#include <QDialog>

namespace calimor {

// The about box: the program's name and version.
class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent = nullptr);
};

}  // namespace calimor
