/*
 * Exports the rows of an item view's model to a CSV file. The constructor lists the model's header
 * titles as checkable items, all ticked. accept checks the destination and asks before replacing
 * an existing file, then write builds the whole text in memory with csvLine and saves it through
 * QSaveFile. Only a successful write records the path and enables the display button, which opens
 * the file in the desktop's viewer. accept never calls QDialog::accept, so the dialog stays open
 * after an export.
 */
#include "regedit/dialog_export_csv.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "regedit/reg_messages.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {

// Example with ';': the fields a;b, x"y and z give "a;b";"x""y";z. An empty list gives an empty
// string.
QString csvLine(const QStringList& fields, QChar separator) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& field : fields) {
        if (field.contains(separator) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\r')) ||
            field.contains(QLatin1Char('\n'))) {
            QString quoted = field;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            out << field;
        }
    }
    return out.join(separator);
}

CDialogExportCsv::CDialogExportCsv(QAbstractItemView* list, const QString& title, const QString& path,
                                   QWidget* parent)
    : QDialog(parent), list_(list) {
    setObjectName(QStringLiteral("CDialogExportCsv"));
    setWindowTitle(title);
    setSizeGripEnabled(true);

    path_ = new QLineEdit(path);
    path_->setObjectName(QStringLiteral("destination"));
    path_->setMaxLength(kPathLimit);
    auto* browse = new QPushButton(rs(1115));
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setAutoDefault(false);
    selectedOnly_ = new QCheckBox(rs(1116));
    selectedOnly_->setObjectName(QStringLiteral("selectedOnly"));
    // The box is shown only if the view has a selection when the dialog opens. write also tests
    // its visibility, so a hidden box is never applied even when it is ticked.
    selectedOnly_->setVisible(list && list->selectionModel() && list->selectionModel()->hasSelection());
    separator_ = new QComboBox;
    separator_->setObjectName(QStringLiteral("separator"));
    // The order matters: write maps index 1 to ',' and any other index to ';'.
    separator_->addItems({rs(32887), rs(32888)});
    columns_ = new QTreeWidget;
    columns_->setObjectName(QStringLiteral("columns"));
    columns_->setHeaderHidden(true);
    columns_->setRootIsDecorated(false);
    columns_->setExpandsOnDoubleClick(false);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogListView);
    QAbstractItemModel* model = list ? list->model() : nullptr;
    // There is one item per model column, in column order, so item c stands for model column c;
    // write relies on this match. With no view or no model the tree stays empty.
    for (int c = 0; model && c < model->columnCount(); ++c) {
        auto* item = new QTreeWidgetItem(columns_, QStringList{model->headerData(c, Qt::Horizontal).toString()});
        item->setIcon(0, icon);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    auto* exportButton = new QPushButton(rs(1118));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setDefault(true);
    display_ = new QPushButton(rs(1119));
    display_->setObjectName(QStringLiteral("displayButton"));
    display_->setAutoDefault(false);
    display_->setEnabled(false);
    auto* cancel = new QPushButton(rs(116));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    auto* pathLabel = new QLabel(rs(1114));
    pathLabel->setBuddy(path_);
    grid->addWidget(pathLabel, 0, 0, 1, 2);
    grid->addWidget(path_, 1, 0);
    grid->addWidget(browse, 1, 1);
    grid->addWidget(selectedOnly_, 2, 0, 1, 2);
    auto* typeLabel = new QLabel(rs(1117));
    typeLabel->setBuddy(separator_);
    grid->addWidget(typeLabel, 3, 0, 1, 2);
    grid->addWidget(separator_, 4, 0, 1, 2);
    grid->addWidget(columns_, 5, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(display_);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 6, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(5, 1);
    resize(420, 360);

    connect(browse, &QPushButton::clicked, this, &CDialogExportCsv::browse);
    connect(exportButton, &QPushButton::clicked, this, &CDialogExportCsv::accept);
    connect(display_, &QPushButton::clicked, this, &CDialogExportCsv::display);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click toggles the tick; expanding on double click was turned off above.
    connect(columns_, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

void CDialogExportCsv::browse() {
    const QString filter = rformat(1120, {rs(32886)});
    // An empty result means the file dialog was cancelled, and the typed path is kept.
    const QString chosen = RegFileDialogs::saveFileName(this, filter, QStringLiteral("csv"), path_->text());
    if (!chosen.isEmpty()) path_->setText(chosen);
}

void CDialogExportCsv::accept() {
    // The path is cut to kPathLimit (259) characters; an empty path makes OK do nothing, without
    // any message.
    const QString path = path_->text().left(kPathLimit);
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    if (info.exists()) {
        if (!RegMessages::confirm(this, rs(32884), rs(32885))) return;
    } else {
        // Whether the file can be made there at all: a folder that is missing or a name the
        // system refuses.
        QSaveFile probe(path);
        // A path ending in a folder separator has an empty file name and is refused here, like a
        // path that cannot be opened for writing.
        if (info.fileName().isEmpty() || !probe.open(QIODevice::WriteOnly)) {
            RegMessages::error(this, rs(32883));
            path_->setFocus();
            return;
        }
        // cancelWriting drops the temporary file QSaveFile opened, so the probe creates nothing.
        probe.cancelWriting();
    }
    // write shows its own error; written_ and the display button then stay as they were.
    if (!write(path)) return;
    written_ = path;
    RegMessages::information(this, rs(32882));
    display_->setEnabled(true);
}

bool CDialogExportCsv::write(const QString& path) {
    const QChar separator = separator_->currentIndex() == 1 ? QLatin1Char(',') : QLatin1Char(';');
    QList<int> ticked;
    QStringList titles;
    for (int c = 0; c < columns_->topLevelItemCount(); ++c) {
        if (columns_->topLevelItem(c)->checkState(0) != Qt::Checked) continue;
        ticked << c;
        titles << columns_->topLevelItem(c)->text(0);
    }
    QAbstractItemModel* model = list_ ? list_->model() : nullptr;
    QList<int> rows;
    // The selected rows are sorted so the file keeps the model's row order, whatever order the
    // rows were selected in.
    if (model && selectedOnly_->isVisible() && selectedOnly_->isChecked()) {
        for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else {
        // With no model, rows stays empty and only the title line is written.
        for (int r = 0; model && r < model->rowCount(); ++r) rows << r;
    }
    QString text = csvLine(titles, separator) + QLatin1String("\r\n");
    for (int r : rows) {
        QStringList fields;
        // Each value is cut to kFieldLimit (511) characters before quoting, so a quoted field can
        // be longer in the file.
        for (int c : ticked) fields << model->index(r, c).data().toString().left(kFieldLimit);
        text += csvLine(fields, separator) + QLatin1String("\r\n");
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only when commit succeeds; on any failure the old file is left
    // whole and errorString gives the reason.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) return true;
    RegMessages::error(this, rformat(rstr::CannotWriteFile, {file.errorString()}));
    return false;
}

void CDialogExportCsv::display() {
    // Nothing is opened before a first successful export.
    if (written_.isEmpty()) return;
    // The desktop's own viewer for the file; no command line is built from the name.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(written_))) RegMessages::error(this, rformat(1121, {written_}));
}

}  // namespace calimor::regedit
