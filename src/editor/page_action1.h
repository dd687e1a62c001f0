#pragma once

#include <QWizardPage>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace calimor {

class CMyExtGridCellComboBox_Theme;
class CMyResizablePropertySheet;

// First page, "Action description": the title, the description and the theme of the action.
// Leaving it refuses an empty title; the texts are stored trimmed and without tabs or line
// breaks.
class CPageAction1 : public QWizardPage {
    Q_OBJECT
public:
    static constexpr int kMaxTitle = 5000;

    explicit CPageAction1(CMyResizablePropertySheet& sheet);

    void initializePage() override;
    bool validatePage() override;

    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    CMyExtGridCellComboBox_Theme* themeBox() const { return themes_; }
    int chosenImage() const { return image_; }
    QString chosenThemeName() const { return themeName_; }

private:
    void fillThemes();
    void chooseTheme(int item);

    CMyResizablePropertySheet& sheet_;
    QLineEdit* title_;
    QPlainTextEdit* description_;
    CMyExtGridCellComboBox_Theme* themes_;
    QLabel* help_;
    bool initialised_ = false;
    int image_ = 24;
    QString themeName_;
};

}  // namespace calimor
