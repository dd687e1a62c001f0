/*
 * Implements the first definition page, which holds the title, the description and the theme. On
 * its first display it fills the theme box from the whole action tree and shows the values of an
 * action being edited. Choosing a theme records its picture number and its name without
 * indentation. On leaving, the page writes the trimmed texts, the picture and the matching theme
 * id into the sheet's shared definition.
 */
#include "editor/page_action1.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <functional>

#include "actions/action_list.h"
#include "editor/property_sheet.h"
#include "resources/main_strings.h"
#include "workspace/action_texts.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/theme_tab.h"
#include "workspace/workspace_context.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kHeader = 273;
constexpr int kHelp = 283;
constexpr int kNoTitle = 9503;
constexpr int kDefaultImage = 24;

// Nodes whose state lies outside 63..68 are listed as themes, and a theme node's state serves as
// its picture number.
bool isThemeNode(const ActionRecord& node) { return node.state < 63 || node.state > 68; }

}  // namespace

CPageAction1::CPageAction1(CMyResizablePropertySheet& sheet)
    : sheet_(sheet),
      title_(new QLineEdit(this)),
      description_(new QPlainTextEdit(this)),
      themes_(new CMyExtGridCellComboBox_Theme(this)),
      help_(new QLabel(text(kHelp), this)) {
    setObjectName("CPageAction1");
    setTitle(text(kHeader));
    title_->setObjectName("title1000");
    title_->setMaxLength(kMaxTitle);
    description_->setObjectName("description1001");
    description_->setTabChangesFocus(true);
    themes_->setObjectName("theme241");
    help_->setObjectName("help6023");
    help_->setWordWrap(true);
    help_->setFrameShape(QFrame::StyledPanel);

    auto* form = new QFormLayout;
    form->addRow(tr("Title:"), title_);
    form->addRow(tr("Description:"), description_);
    form->addRow(tr("Theme:"), themes_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(help_);
    connect(themes_, qOverload<int>(&QComboBox::activated), this, &CPageAction1::chooseTheme);
}

void CPageAction1::fillThemes() {
    // Every theme of the tree, indented by its depth, carrying its picture.
    CListeOption tree;
    // Without an action list the tree stays empty and the box gets no items.
    if (sheet_.context().actions) sheet_.context().actions->buildView(tree, 0, ViewAllActions);
    const QList<QIcon>& pictures = programPictures();
    // Walks the sibling chain through next and descends into firstChild. Each level adds four
    // spaces, so a theme two levels deep is indented by eight.
    std::function<void(const ActionRecord*, int)> walk = [&](const ActionRecord* node, int depth) {
        for (; node; node = node->next.get()) {
            if (!isThemeNode(*node)) continue;
            const int picture = node->state;
            // A picture number outside the picture list gets an empty icon. The item's data is
            // always the picture number.
            themes_->addItem(picture >= 0 && picture < pictures.size() ? pictures[picture] : QIcon(),
                             QString(depth * 4, ' ') + catalogText(sheet_.context(), node->titleId),
                             picture);
            walk(node->firstChild.get(), depth + 1);
        }
    };
    walk(tree.first(), 0);
}

void CPageAction1::initializePage() {
    // The page fills itself only once, so coming back to it keeps what the user typed and chose.
    if (initialised_) return;
    initialised_ = true;
    fillThemes();
    const ActionDefinition& d = sheet_.definition();
    image_ = kDefaultImage;
    if (d.editing) {
        title_->setText(QString::fromStdString(d.title));
        description_->setPlainText(QString::fromStdString(d.description));
        image_ = d.themeImage;
    }
    // When no theme carries the picture, nothing is selected and image_ keeps the value set above.
    const int item = themes_->findData(image_);
    if (item >= 0) chooseTheme(item);
}

void CPageAction1::chooseTheme(int item) {
    if (item < 0 || item >= themes_->count()) return;
    themes_->setCurrentIndex(item);
    image_ = themes_->itemData(item).toInt();
    // Trimming removes the indentation that fillThemes added to the item's text.
    themeName_ = themes_->itemText(item).trimmed();
}

bool CPageAction1::validatePage() {
    // The test looks at the raw text: a title of spaces passes and is stored empty.
    const std::string title = title_->text().toStdString();
    if (title.empty()) {
        Messages::error(this, text(kNoTitle));
        return false;
    }
    ActionDefinition& d = sheet_.definition();
    d.title = withoutControls(trimmedSpaces(title));
    d.description = withoutControls(trimmedSpaces(description_->toPlainText().toStdString()));
    d.themeImage = image_;
    // The theme id is derived from the picture through the theme table rather than read from the
    // box.
    d.themeId = themeIdOfImage(image_);
    return true;
}

}  // namespace calimor
