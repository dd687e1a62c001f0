/*
 * Searches the registry of the computers in the list for a text and lists the matching keys,
 * values and data. searchPressed either starts a search or, while one runs and after a
 * confirmation, stops it. startSearch checks the inputs, fills a shared SearchOptions and hands a
 * RegistryWalk a factory for SearchVisitor objects, whose rows reach the WalkResultModel through
 * rowsReady. While running_ is true the controls are disabled, the wait cursor is held, and
 * reject, close, sorting and modify do nothing; searchEnded or the stop gives them back. A result
 * that names a value can be opened in the value editor, and the list can be saved as CSV.
 */
#include "regedit/dialog_recherche_bdr.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "regedit/computer_list_box.h"
#include "regedit/dialog_export_csv.h"
#include "regedit/dialog_parcourir_bdr.h"
#include "regedit/dialog_valeur_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_session.h"
#include "regedit/registry_walk.h"
#include "regedit/registry_worker.h"
#include "regedit/rovane_strings.h"
#include "regedit/sort_header.h"
#include "regedit/walk_result_model.h"

namespace calimor::regedit {
namespace {

// Caps, in characters, on the search text, the key path and the value name taken from a result
// row.
constexpr int kTextLimit = 63;
constexpr int kPathLimit = 1023;
constexpr int kValueLimit = 255;

// What one search looks for, read when it starts.
struct SearchOptions {
    // keys, values and data choose what is compared; at least one is set, as startSearch refuses
    // otherwise.
    bool keys = false, values = false, data = false, matchCase = false, wholeWord = false;
    std::string text;         // upper-cased without Match case
    std::string defaultName;  // "(default)" in the window's language
};

// Compares the names and data of one computer's keys and adds the rows that match.
class SearchVisitor : public WalkVisitor {
public:
    // Each visitor shares the options, and the factory lambda holds a copy of the pointer, so the
    // options outlive the walk.
    explicit SearchVisitor(std::shared_ptr<const SearchOptions> options) : options_(std::move(options)) {}

    void key(WalkContext& context, const WalkKey& key) override {
        // When only key names are searched the key's values are skipped; startSearch also asks the
        // walk not to read them then.
        if (!o_.values && !o_.data) return;
        const std::string path = key.displayPath();
        for (const WalkValue& value : key.values) {
            // Checking between values lets a stop take effect inside a key with many values.
            if (context.stopped()) return;
            // An unnamed value is compared and listed under the localized default name.
            const std::string name = value.name.empty() ? o_.defaultName : value.name;
            // A value whose name and data both match gives two rows: one with an empty data column
            // and one with the data text.
            if (o_.values && matches(name)) context.addRow({context.computer(), path, name, {}});
            if (o_.data && matches(value.text)) context.addRow({context.computer(), path, name, value.text});
        }
    }

    void subKey(WalkContext& context, const WalkKey& parent, const std::string& name) override {
        // A matching sub-key gives a row with the full path and empty value and data columns;
        // updateModify keeps Modify disabled for such rows.
        if (o_.keys && matches(name))
            context.addRow({context.computer(), parent.rootName + "\\" + parent.childSubKey(name), {}, {}});
    }

private:
    bool matches(const std::string& candidate) const {
        return walkTextMatches(candidate, o_.text, o_.matchCase, o_.wholeWord);
    }
    std::shared_ptr<const SearchOptions> options_;
    // o_ is initialised from options_, so options_ must stay declared before it: members are
    // initialised in declaration order.
    const SearchOptions& o_ = *options_;
};

QLabel* label(int text, QWidget* buddy) {
    auto* l = new QLabel(rs(text));
    l->setBuddy(buddy);
    return l;
}

QCheckBox* checkBox(int text, const char* name, bool ticked) {
    auto* box = new QCheckBox(rs(text));
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(ticked);
    return box;
}

// Auto-default is off so that Enter presses only the button made default; searchButton turns it
// back on.
QPushButton* button(int text, const char* name) {
    auto* b = new QPushButton(rs(text));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CDialogRechercheBdr::CDialogRechercheBdr(platform::Registry& registry, std::string hostName,
                                         const EditorContext& editor, const QString& computer,
                                         const QString& keyPath, const QString& appFolder, QWidget* parent)
    : QDialog(parent),
      registry_(registry),
      hostName_(std::move(hostName)),
      editor_(editor),
      appFolder_(appFolder),
      worker_(std::make_unique<RegistryWorker>()) {
    setObjectName(QStringLiteral("CDialogRechercheBdr"));
    setWindowTitle(rs(15));
    setSizeGripEnabled(true);
    // The walk and the model are children of the dialog and are deleted with it.
    walk_ = new RegistryWalk(registry_, hostName_, this);
    model_ = new WalkResultModel(this);

    computers_ = new ComputerListBox;
    computers_->setObjectName(QStringLiteral("computerList"));
    computers_->lineEdit()->setObjectName(QStringLiteral("computerEdit"));
    select_ = button(1101, "selectButton");
    // Select also stays disabled until setComputerChooser gives a chooser.
    select_->setEnabled(false);  // until a computer selection is given
    searchIn_ = new QLineEdit(keyPath);
    searchIn_->setObjectName(QStringLiteral("searchIn"));
    searchIn_->setMaxLength(kPathLimit);
    browse_ = new QToolButton;
    browse_->setObjectName(QStringLiteral("browseButton"));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse_->setToolTip(rs(32891));
    text_ = new QLineEdit;
    text_->setObjectName(QStringLiteral("searchText"));
    text_->setMaxLength(kTextLimit);
    keys_ = checkBox(1104, "keysBox", true);
    values_ = checkBox(1105, "valuesBox", true);
    data_ = checkBox(1106, "dataBox", true);
    matchCase_ = checkBox(1107, "matchCaseBox", false);
    wholeWord_ = checkBox(1108, "wholeWordBox", false);
    search_ = button(1109, "searchButton");
    search_->setDefault(true);
    search_->setAutoDefault(true);
    cancel_ = button(116, "cancelButton");
    modify_ = button(1111, "modifyButton");
    save_ = button(1112, "saveButton");
    save_->setToolTip(rs(32892));
    modify_->setEnabled(false);
    save_->setEnabled(false);

    list_ = new QTreeView;
    list_->setObjectName(QStringLiteral("resultList"));
    header_ = new SortHeader(list_);
    list_->setHeader(header_);
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(16, 16));
    header_->setSectionsClickable(true);  // the view turns it off while it does not sort itself
    header_->setStretchLastSection(true);  // the last column fills the list
    header_->resizeSection(0, 70);
    header_->resizeSection(1, 200);
    header_->resizeSection(2, 84);
    // The header first shows column 0 as sorted ascending.
    header_->setSorted(0, true);

    // Layout: the fields on the left growing with the width, the buttons at the right edge.
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(1100, computers_), 0, 0, 1, 2);
    grid->addWidget(computers_, 1, 0);
    grid->addWidget(select_, 1, 1);
    grid->addWidget(label(1102, searchIn_), 2, 0, 1, 2);
    grid->addWidget(searchIn_, 3, 0);
    grid->addWidget(browse_, 3, 1, Qt::AlignLeft);
    grid->addWidget(label(1103, text_), 4, 0, 1, 2);
    grid->addWidget(text_, 5, 0);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : {keys_, values_, data_, matchCase_, wholeWord_}) boxes->addWidget(box);
    boxes->addStretch(1);
    grid->addLayout(boxes, 6, 0, 1, 2);
    auto* top = new QVBoxLayout;
    top->addWidget(search_);
    top->addWidget(cancel_);
    top->addStretch(1);
    grid->addLayout(top, 0, 2, 6, 1);
    grid->addWidget(label(1110, list_), 7, 0, 1, 2);
    grid->addWidget(list_, 8, 0, 1, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(modify_);
    side->addWidget(save_);
    side->addStretch(1);
    grid->addLayout(side, 8, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(8, 1);
    resize(640, 460);
    // The minimum size is taken after the layout is built, so the window cannot shrink below what
    // its controls need.
    setMinimumSize(sizeHint());

    // The computer name is upper-cased before it enters the list.
    computers_->addName(computer.toUpper());
    computers_->setCurrentIndex(0);

    connect(search_, &QPushButton::clicked, this, &CDialogRechercheBdr::searchPressed);
    connect(cancel_, &QPushButton::clicked, this, &CDialogRechercheBdr::reject);
    connect(browse_, &QToolButton::clicked, this, &CDialogRechercheBdr::browseKey);
    // The chooser set by setComputerChooser fills the computer list.
    connect(select_, &QPushButton::clicked, this, [this] { computers_->choose(chooser_, this); });
    connect(modify_, &QPushButton::clicked, this, &CDialogRechercheBdr::modify);
    connect(save_, &QPushButton::clicked, this, &CDialogRechercheBdr::save);
    connect(list_, &QTreeView::doubleClicked, this, &CDialogRechercheBdr::modify);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CDialogRechercheBdr::updateModify);
    connect(header_, &QHeaderView::sectionClicked, this, &CDialogRechercheBdr::sortClicked);
    // Rows found by the walk go straight into the model as they arrive.
    connect(walk_, &RegistryWalk::rowsReady, model_, &WalkResultModel::addRows);
    connect(walk_, &RegistryWalk::finished, this, &CDialogRechercheBdr::searchEnded);
}

CDialogRechercheBdr::~CDialogRechercheBdr() {
    // Override cursors stack in QApplication, so each set needs one restore; waitCursor_ records
    // whether this dialog still owes one.
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

// Month and day are written without leading zeros: year, then month 3, then day 5 ends the name in
// 35.csv.
QString CDialogRechercheBdr::proposedFileName(const QString& appFolder, const QDate& utcDate) {
    return QStringLiteral("%1/Files/search_%2%3%4.csv")
        .arg(appFolder)
        .arg(utcDate.year())
        .arg(utcDate.month())
        .arg(utcDate.day());
}

void CDialogRechercheBdr::setControlsEnabled(bool enabled) {
    // The Search button is not in the list, so it stays enabled to serve as Stop.
    for (QWidget* w : std::initializer_list<QWidget*>{computers_, searchIn_, browse_, text_, keys_, values_, data_,
                                                      matchCase_, wholeWord_, cancel_, list_, modify_, save_})
        w->setEnabled(enabled);
    // Select needs a chooser as well as enabled controls.
    select_->setEnabled(enabled && chooser_);
}

void CDialogRechercheBdr::setComputerChooser(ComputerListBox::Chooser chooser) {
    chooser_ = std::move(chooser);
    // A chooser given during a search enables Select only when the search ends.
    select_->setEnabled(!running_ && chooser_);
}

void CDialogRechercheBdr::searchPressed() {
    if (!running_) {
        startSearch();
        return;
    }
    // If the user declines, the search goes on.
    if (!RegMessages::confirm(this, rs(21), rs(22))) return;
    // The walk may still be ending its last call; startSearch waits for it, and the finished
    // signal later reaches searchEnded with running_ already false.
    walk_->stop();
    running_ = false;
    search_->setText(rs(21));
    setControlsEnabled(true);
    if (waitCursor_) {
        waitCursor_ = false;
        QApplication::restoreOverrideCursor();
    }
}

void CDialogRechercheBdr::startSearch() {
    // The text is cut to kTextLimit before trimming; a blank text clears the field and starts
    // nothing.
    const QString text = text_->text().left(kTextLimit).trimmed();
    computers_->takeTypedName();
    if (text.isEmpty()) {
        text_->clear();
        text_->setFocus();
        return;
    }
    if (computers_->currentIndex() < 0) {
        RegMessages::error(this, rs(30));
        computers_->setFocus();
        return;
    }
    if (!keys_->isChecked() && !values_->isChecked() && !data_->isChecked()) {
        RegMessages::error(this, rs(19));
        keys_->setFocus();
        return;
    }
    // A stopped search may still be ending its last call on a slow computer.
    walk_->waitForEnd();

    running_ = true;
    search_->setText(rs(20));
    setControlsEnabled(false);
    model_->clear();
    auto options = std::make_shared<SearchOptions>();
    options->keys = keys_->isChecked();
    options->values = values_->isChecked();
    options->data = data_->isChecked();
    options->matchCase = matchCase_->isChecked();
    options->wholeWord = wholeWord_->isChecked();
    options->text = text.toStdString();
    // Without Match case, the text is upper-cased once here, so the visitors receive it ready to
    // compare.
    if (!options->matchCase) options->text = upperAscii(options->text);
    // The default value name is read at each start, in the window's language.
    options->defaultName = rs(rstr::DefaultName).toStdString();
    if (!waitCursor_) {
        waitCursor_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    WalkRequest request;
    // Every computer in the list is searched, not only the current one.
    for (const QString& name : computers_->names()) request.computers.push_back(name.toStdString());
    request.startPath = searchIn_->text().left(kPathLimit).toStdString();
    // Values are read only when value names or data are searched, in step with the visitor's early
    // return.
    request.readValues = options->values || options->data;
    walk_->start(std::move(request),
                 [options](WalkContext&) { return std::make_unique<SearchVisitor>(options); });
}

void CDialogRechercheBdr::searchEnded() {
    // The cursor is released whether the search finished or was stopped.
    if (waitCursor_) {
        waitCursor_ = false;
        QApplication::restoreOverrideCursor();
    }
    if (!running_) return;  // stopped: the window was given back at the stop
    running_ = false;
    search_->setText(rs(21));
    setControlsEnabled(true);
    // Selection changes during the search were ignored, so Modify is evaluated again now.
    updateModify();
}

void CDialogRechercheBdr::updateModify() {
    if (running_) return;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // Only rows holding a value name enable Modify; rows for matching keys have an empty value
    // column.
    modify_->setEnabled(!rows.isEmpty() &&
                        !model_->text(rows.first().row(), WalkResultModel::ValueColumn).isEmpty());
}

void CDialogRechercheBdr::modify() {
    if (running_) return;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const int row = rows.first().row();
    const QString computer = model_->text(row, WalkResultModel::ComputerColumn).left(ComputerListBox::kNameLimit);
    const QString key = model_->text(row, WalkResultModel::KeyColumn).left(kPathLimit);
    const QString value = model_->text(row, WalkResultModel::ValueColumn).left(kValueLimit);
    if (value.isEmpty()) return;
    const std::string name = computer.toStdString();
    // A name for this computer becomes an empty computer for the session, and an empty name is
    // shown to the editor as LOCAL.
    const bool local = isLocalComputer(name, hostName_);
    // The session lives only while this function runs, and the editor context points to it, so the
    // context must not be kept beyond dialog.run.
    RegistrySession session(registry_, local ? std::string() : name, local);
    EditorContext context = editor_;
    context.session = &session;
    context.worker = worker_.get();
    context.computerName = computer.isEmpty() ? QStringLiteral("LOCAL") : computer;
    CDialogValeurBdr dialog(context, CDialogValeurBdr::Mode::Modify, key, value, CDialogValeurBdr::Sz, this);
    dialog.run();
}

void CDialogRechercheBdr::save() {
    CDialogExportCsv dialog(list_, rs(32889),
                            proposedFileName(appFolder_, QDateTime::currentDateTimeUtc().date()), this);
    dialog.exec();
}

void CDialogRechercheBdr::browseKey() {
    const QString computer = computers_->browsedComputer();
    // An empty computer is titled [LOCAL].
    const QString title = rformat(26, {computer.isEmpty() ? QStringLiteral("[LOCAL]") : computer});
    CDialogParcourirBdr browser(registry_, hostName_, computer, title, this);
    // Only an accepted browse replaces the search path.
    if (browser.exec() == QDialog::Accepted) searchIn_->setText(browser.selectedPath());
}

void CDialogRechercheBdr::sortClicked(int column) {
    // The range check guards the ascending_ index. Clicking the last sorted column again reverses
    // its direction; clicking another column resets the old one to ascending and sorts the new one
    // in its stored direction.
    if (running_ || column < 0 || column >= WalkResultModel::ColumnCount) return;
    if (column == lastSorted_)
        ascending_[column] = !ascending_[column];
    else
        ascending_[lastSorted_] = true;
    model_->sortByColumn(column, ascending_[column]);
    lastSorted_ = column;
    header_->setSorted(column, ascending_[column]);
}

void CDialogRechercheBdr::reject() {
    if (running_) return;  // only Stop answers while a search runs
    // Stop and wait so that no walk call is still running when the dialog closes.
    walk_->stop();
    walk_->waitForEnd();
    QDialog::reject();
}

void CDialogRechercheBdr::closeEvent(QCloseEvent* event) {
    // Closing the window is refused while a search runs, as Cancel is.
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace calimor::regedit
