#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace calimor {

// The small dialog in which one system line of a boot menu is typed ("Ajouter") or changed
// ("Modifier"): one field, "&OK" and "&Cancel". Controls: "edit1000", "button1" (OK) and
// "button2" (Cancel).
class CDialogLigneBoot : public QDialog {
    Q_OBJECT
public:
    CDialogLigneBoot(const QString& caption, const QString& line, QWidget* parent = nullptr);

    QString line() const;

    // The longest line typed.
    static constexpr int kMaxLength = 511;

private:
    QLineEdit* field_ = nullptr;
};

}  // namespace calimor
