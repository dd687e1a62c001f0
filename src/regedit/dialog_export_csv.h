#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace calimor::regedit {

// One CSV line without its end: fields joined by `separator`; a field holding the separator,
// a double quote, a carriage return or a line feed is enclosed in double quotes, its own
// double quotes doubled.
QString csvLine(const QStringList& fields, QChar separator);

// Saves the rows of a list to a CSV file: the columns ticked in its tree, all rows or the
// selected ones, ";" or "," between fields, CR LF line ends, the file replaced whole.
class CDialogExportCsv : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPathLimit = 259;
    static constexpr int kFieldLimit = 511;

    CDialogExportCsv(QAbstractItemView* list, const QString& title, const QString& path, QWidget* parent = nullptr);

    QTreeWidget* columns() const { return columns_; }

    void accept() override;

private:
    void browse();
    void display();
    bool write(const QString& path);

    QAbstractItemView* list_;
    QLineEdit* path_;
    QCheckBox* selectedOnly_;
    QComboBox* separator_;
    QTreeWidget* columns_;
    QPushButton* display_;
    QString written_;
};

}  // namespace calimor::regedit
