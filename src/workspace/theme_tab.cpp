#include "workspace/theme_tab.h"

#include <QFormLayout>
#include <QTimer>

#include "actions/tag_file.h"
#include "resources/main_strings.h"
#include "workspace/action_row_sink.h"
#include "workspace/action_texts.h"
#include "workspace/pictures.h"
#include "workspace/workspace_context.h"

namespace calimor {
namespace {

bool isActionCopy(const ActionRecord& node) { return node.state >= 63 && node.state <= 68; }

void walkThemes(const ActionRecord* node, int depth,
                const std::function<void(const ActionRecord&, int)>& visit) {
    for (; node; node = node->next.get()) {
        if (isActionCopy(*node)) continue;
        visit(*node, depth);
        walkThemes(node->firstChild.get(), depth + 1, visit);
    }
}

void walkActions(const ActionRecord* node, const std::function<void(const ActionRecord&)>& visit) {
    for (; node; node = node->next.get()) {
        if (isActionCopy(*node)) visit(*node);
        walkActions(node->firstChild.get(), visit);
    }
}

}  // namespace

CMyExtGridCellComboBox_Theme::CMyExtGridCellComboBox_Theme(QWidget* parent) : QComboBox(parent) {
    setObjectName("themeCombo");
    setMaxVisibleItems(25);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(30);
}

CDialogSelTheme::CDialogSelTheme(WorkspaceContext& context, ActionRowSink& rows, QWidget* parent)
    : QWidget(parent),
      context_(context),
      rows_(rows),
      listingJob_([this](std::function<void()> deliver) {
          QTimer::singleShot(0, this, std::move(deliver));
      }),
      themes_(new CMyExtGridCellComboBox_Theme(this)),
      display_(new QComboBox(this)) {
    setObjectName("CDialogSelTheme");
    display_->setObjectName("displayCombo");
    for (int number : {str::AllActionsView, str::FavouriteActionsView, str::AppliedActionsView,
                       str::NotAppliedActionsView, str::PersonalActionsView})
        display_->addItem(QString::fromStdString(mainString(number)));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Themes:"), themes_);
    form->addRow(tr("Display:"), display_);
    connect(themes_, qOverload<int>(&QComboBox::activated), this, &CDialogSelTheme::chooseTheme);
    connect(display_, qOverload<int>(&QComboBox::activated), this,
            &CDialogSelTheme::chooseDisplay);
}

void CDialogSelTheme::initialise() {
    const TagValues positions = TagValues::read(context_.viewPositionsPath());
    displayIndex_ = positions.value("<IndFT>", 0);
    if (displayIndex_ < 0 || displayIndex_ >= display_->count()) displayIndex_ = 0;
    display_->setCurrentIndex(displayIndex_);
    buildThemeList();
    chooseTheme(positions.value("<IndT>", 0));
}

void CDialogSelTheme::buildThemeList() {
    ++generation_;  // a listing under way refers to the old tree
    tree_.clear();
    themeNodes_.clear();
    chosen_ = nullptr;
    context_.actions->buildView(tree_, 0, displayIndex_);
    tree_.pruneEmptyThemes();
    themes_->clear();
    const QList<QIcon>& pictures = programPictures();
    walkThemes(tree_.first(), 0, [&](const ActionRecord& node, int depth) {
        const QString title = catalogText(context_, node.titleId);
        const int picture = node.state;
        themes_->addItem(picture >= 0 && picture < pictures.size() ? pictures[picture] : QIcon(),
                         QString(depth * 4, ' ') + title);
        themeNodes_.push_back(&node);
    });
}

void CDialogSelTheme::chooseDisplay(int displayIndex) {
    displayIndex_ = displayIndex;
    buildThemeList();
    chooseTheme(themeIndex_);
}

void CDialogSelTheme::rebuildView(bool refillRows) {
    // A listing under way refers to the old tree: it is asked again on the new one.
    const bool listing = loading_;
    buildThemeList();
    if (refillRows || listing) {
        chooseTheme(themeIndex_);
        return;
    }
    if (themeIndex_ >= 0 && themeIndex_ < static_cast<int>(themeNodes_.size())) {
        chosen_ = themeNodes_[static_cast<std::size_t>(themeIndex_)];
        themes_->setCurrentIndex(themeIndex_);
    }
}

void CDialogSelTheme::chooseTheme(int itemIndex) {
    themeIndex_ = itemIndex;
    rows_.clearRows();
    chosen_ = itemIndex >= 0 && itemIndex < static_cast<int>(themeNodes_.size())
                  ? themeNodes_[static_cast<std::size_t>(itemIndex)]
                  : nullptr;
    if (chosen_) themes_->setCurrentIndex(itemIndex);
    chosenText_ = chosen_ ? themes_->itemText(itemIndex).trimmed() : QString();
    // No second theme can be chosen before the rows of this one are in.
    loading_ = true;
    themes_->setEnabled(false);
    const int generation = ++generation_;
    listingJob_([this, generation] {
        // A newer choice (or a rebuilt tree) makes an older listing worthless.
        if (generation == generation_) deliverRows();
    });
}

void CDialogSelTheme::deliverRows() {
    if (chosen_) walkActions(chosen_->firstChild.get(), [this](const ActionRecord& node) {
        rows_.addActionRow(node);
    });
    loading_ = false;
    themes_->setEnabled(true);
    rows_.refresh();
}

}  // namespace calimor
