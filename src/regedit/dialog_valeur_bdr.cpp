/*
 * Adds one registry value or changes an existing one, through a modal dialog. The dialog is opened
 * with run(): prepare() first checks or reads the key through the worker, then fills the type list
 * and data. On OK, accept() turns the typed text into bytes with buildData(), writes them in one
 * worker call, deletes the old name after a rename, and writes a log line. The flag decimal_ is
 * shared by showEditFor(), baseChosen() and buildData(). It records whether the one-line data edit
 * holds decimal or hexadecimal text for the number types.
 */
#include "regedit/dialog_valeur_bdr.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "platform/win32_types.h"
#include "regedit/log_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_session.h"
#include "regedit/registry_worker.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

using namespace platform;

// The combo items appear in this order, so item c shows the type that choiceType(c) returns. The
// two tables must stay in the same order.
const char* const kChoiceNames[] = {"REG_BINARY", "REG_DWORD", "REG_MULTI_SZ", "REG_EXPAND_SZ", "REG_SZ", "REG_QWORD"};

// Gives -1 for any type with no editable choice, such as REG_NONE. prepare() takes that as the
// sign to switch to read-only display.
int choiceOf(std::uint32_t type) {
    for (int c = 0; c < CDialogValeurBdr::ChoiceCount; ++c)
        if (CDialogValeurBdr::choiceType(c) == type) return c;
    return -1;
}

// Builds the label of the extra combo item for a type that cannot be edited. It tries typeName()
// first, then the two fixed names, then hex digits: type 0x20 with no name gives "0x20".
QString readOnlyTypeName(std::uint32_t type) {
    const std::string name = typeName(type);
    if (!name.empty()) return QString::fromStdString(name);
    if (type == reg::None) return QStringLiteral("REG_NONE");
    if (type == reg::Link) return QStringLiteral("REG_LINK");
    return QStringLiteral("0x%1").arg(type, 0, 16);
}

// Only these two choices show the base group and have their typing turned to upper case.
bool isNumberChoice(int choice) {
    return choice == CDialogValeurBdr::Dword || choice == CDialogValeurBdr::Qword;
}

// Whitespace is skipped anywhere, so an empty text or one made only of spaces passes.
bool isHexText(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace()) continue;
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

}  // namespace

// An out-of-range choice, including the read-only item at index ChoiceCount, maps to reg::None.
std::uint32_t CDialogValeurBdr::choiceType(int choice) {
    static const std::uint32_t types[] = {reg::Binary, reg::Dword, reg::MultiSz, reg::ExpandSz, reg::Sz, reg::Qword};
    return choice >= 0 && choice < ChoiceCount ? types[choice] : reg::None;
}

// Only the controls are built here; nothing is read from the registry until prepare().
CDialogValeurBdr::CDialogValeurBdr(const EditorContext& context, Mode mode, const QString& keyPath,
                                   const QString& valueName, int typeChoice, QWidget* parent)
    : QDialog(parent), context_(context), mode_(mode), keyPath_(keyPath), initialName_(valueName),
      initialChoice_(typeChoice) {
    setObjectName(QStringLiteral("CDialogValeurBdr"));
    setWindowTitle(rformat(mode == Mode::Add ? rstr::AddValueTitle : rstr::ModifyValueTitle, {context.computerName}));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(rs(rstr::ValueNameLabel)), 0, 0);
    nameEdit_ = new QLineEdit(valueName);
    nameEdit_->setObjectName(QStringLiteral("valueName"));
    grid->addWidget(nameEdit_, 1, 0);
    grid->addWidget(new QLabel(rs(rstr::ValueTypeLabel)), 2, 0);
    typeList_ = new QComboBox;
    typeList_->setObjectName(QStringLiteral("valueType"));
    for (const char* name : kChoiceNames) typeList_->addItem(QString::fromLatin1(name));
    grid->addWidget(typeList_, 3, 0);
    grid->addWidget(new QLabel(rs(rstr::DataLabel)), 4, 0);
    dataLine_ = new QLineEdit;
    dataLine_->setObjectName(QStringLiteral("dataLine"));
    dataText_ = new QPlainTextEdit;
    dataText_->setObjectName(QStringLiteral("dataText"));
    auto* dataBox = new QVBoxLayout;
    dataBox->addWidget(dataLine_);
    dataBox->addWidget(dataText_, 1);
    grid->addLayout(dataBox, 5, 0);
    grid->setRowStretch(5, 1);
    baseGroup_ = new QGroupBox(rs(rstr::BaseGroup));
    baseGroup_->setObjectName(QStringLiteral("baseGroup"));
    hexButton_ = new QRadioButton(rs(rstr::HexadecimalButton));
    hexButton_->setObjectName(QStringLiteral("baseHexadecimal"));
    decimalButton_ = new QRadioButton(rs(rstr::DecimalButton));
    decimalButton_->setObjectName(QStringLiteral("baseDecimal"));
    auto* baseRow = new QHBoxLayout(baseGroup_);
    baseRow->addWidget(hexButton_);
    baseRow->addWidget(decimalButton_);
    hexButton_->setChecked(true);
    grid->addWidget(baseGroup_, 6, 0);
    grid->addWidget(new QLabel(rs(rstr::InLabel)), 7, 0);
    auto* path = new QPlainTextEdit(keyPath);
    path->setObjectName(QStringLiteral("keyPath"));
    path->setReadOnly(true);
    path->setMaximumHeight(60);
    grid->addWidget(path, 8, 0);
    auto* buttons = new QVBoxLayout;
    okButton_ = new QPushButton(rs(rstr::OkButton));
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    auto* cancel = new QPushButton(rs(rstr::CancelButton));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 9, 1);
    // QDialog::accept is virtual, so this click reaches the accept() override below.
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated is emitted only for a user's choice. Index ChoiceCount, the read-only item added
    // by prepare(), is ignored.
    connect(typeList_, &QComboBox::activated, this, [this](int index) {
        if (index < ChoiceCount) showEditFor(index);
    });
    connect(hexButton_, &QRadioButton::clicked, this, [this] { baseChosen(false); });
    connect(decimalButton_, &QRadioButton::clicked, this, [this] { baseChosen(true); });
    // REG_DWORD is typed in upper case.
    connect(dataLine_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!isNumberChoice(typeList_->currentIndex())) return;
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int at = dataLine_->cursorPosition();
        dataLine_->setText(upper);
        dataLine_->setCursorPosition(at);
    });
    resize(560, 380);
}

// Falls back to Sz when nothing is selected or the read-only item is current.
int CDialogValeurBdr::typeChoice() const {
    const int index = typeList_->currentIndex();
    return index >= 0 && index < ChoiceCount ? index : Sz;
}

// Binary and multi-string data go in the multi-line editor, all other types in the one-line edit.
// Choosing a number type resets the base to hexadecimal and upper-cases the line, so decimal_
// matches the checked button.
void CDialogValeurBdr::showEditFor(int choice) {
    const bool multiLine = choice == Binary || choice == MultiSz;
    dataLine_->setVisible(!multiLine);
    dataText_->setVisible(multiLine);
    baseGroup_->setVisible(isNumberChoice(choice));
    if (isNumberChoice(choice)) {
        hexButton_->setChecked(true);
        decimal_ = false;
        dataLine_->setText(dataLine_->text().toUpper());
    }
    if (multiLine)
        dataText_->setFocus();
    else
        dataLine_->setFocus();
}

// The text is converted only when the base really changes, so clicking the already-checked button
// leaves it as it is. end(false) puts the cursor at the end without selecting.
void CDialogValeurBdr::baseChosen(bool decimal) {
    if (decimal != decimal_) {
        const std::string text = dataLine_->text().toStdString();
        dataLine_->setText(QString::fromStdString(decimal ? hexToDecimal(text) : decimalToHex(text)));
        decimal_ = decimal;
    }
    dataLine_->setFocus();
    dataLine_->end(false);
}

// Callers use this rather than exec(): without prepare() the type list and data are not set, and a
// failed check or read closes as Rejected without showing anything.
int CDialogValeurBdr::run() {
    if (!prepare()) return QDialog::Rejected;
    return exec();
}

bool CDialogValeurBdr::prepare() {
    RegistrySession& session = *context_.session;
    const std::string path = keyPath_.toStdString();
    // In Add mode on a remote session, the root of the path is opened and closed only to prove it
    // can be reached. A local session skips this check.
    if (mode_ == Mode::Add) {
        if (!session.local()) {
            const int rc = context_.worker->run([&] {
                KeyPath split;
                HKey root = HKeyNone;
                const int code = session.openRoot(path, &split, &root);
                session.closeRoot(root);
                return code;
            });
            if (rc != 0) {
                RegMessages::systemError(this, rc);
                return false;
            }
        }
        const int choice = initialChoice_ >= 0 && initialChoice_ < ChoiceCount ? initialChoice_ : Sz;
        typeList_->setCurrentIndex(choice);
        showEditFor(choice);
        return true;
    }

    // The default value is listed under the DefaultName string but is read with an empty registry
    // name.
    const QString defaultName = rs(rstr::DefaultName);
    const bool isDefault = initialName_ == defaultName;
    const std::string name = isDefault ? std::string() : initialName_.toStdString();
    struct Read {
        int openError = 0;
        int queryError = 0;
        ValueData value;
    };
    const Read read = context_.worker->run([&] {
        Read r;
        HKey key = HKeyNone;
        r.openError = session.openKey(path, reg::KeyQueryValue, &key);
        if (r.openError == 0) {
            r.queryError = readValue(session.registry(), key, name, &r.value);
            session.closeKey(key);
        }
        return r;
    });
    if (read.openError != 0) {
        RegMessages::systemError(this, read.openError);
        return false;
    }
    // In Modify mode the type is fixed, and the default value's name cannot be edited.
    typeList_->setEnabled(false);
    nameEdit_->setEnabled(!isDefault);
    oldName_ = initialName_;
    // A failed query of a named value is logged as a failed modification and closes the dialog.
    // For the default value it means the value is unset, so an empty REG_SZ is offered.
    if (read.queryError != 0) {
        if (!isDefault) {
            logLine(initialName_, {}, rstr::Modification, {}, {}, rstr::Failure);
            RegMessages::systemError(this, read.queryError);
            return false;
        }
        // The default value is not set.
        typeList_->setCurrentIndex(Sz);
        showEditFor(Sz);
        oldType_ = reg::Sz;
        return true;
    }
    oldType_ = read.value.type;
    oldData_ = read.value.data;
    const QString text = QString::fromStdString(dialogDataText(oldType_, oldData_));
    dataLine_->setText(text);
    // The plain-text editor works with "\n": a trailing "\r\n" is dropped and the rest become
    // "\n".
    dataText_->setPlainText(text.endsWith(QLatin1String("\r\n")) ? text.chopped(2).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                                                 : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Multi-strings are compared and logged in their one-line form.
    oldText_ = oldType_ == reg::MultiSz ? QString::fromStdString(lineDataText(reg::MultiSz, oldData_)) : text;
    const int choice = choiceOf(oldType_);
    // A type with no editable choice is only shown: an extra combo item labels it, the data is
    // disabled, and OK is disabled. accept() also returns at once on readOnly_.
    if (choice < 0) {
        readOnly_ = true;
        typeList_->addItem(readOnlyTypeName(oldType_));
        typeList_->setCurrentIndex(ChoiceCount);
        dataLine_->setVisible(false);
        dataText_->setVisible(true);
        dataText_->setPlainText(text);
        dataText_->setEnabled(false);
        baseGroup_->setVisible(false);
        okButton_->setEnabled(false);
        nameEdit_->setEnabled(false);
        return true;
    }
    typeList_->setCurrentIndex(choice);
    showEditFor(choice);
    return true;
}

// Fills the bytes to write and the text to log. On bad input it shows an error and returns false,
// and accept() then leaves the dialog open.
bool CDialogValeurBdr::buildData(int choice, Bytes* data, QString* newText) {
    switch (choice) {
    // Whitespace is removed and "0x" is put in front: "01 02\nff" becomes "0x0102ff".
    case Binary: {
        const QString text = dataText_->toPlainText();
        if (!isHexText(text)) {
            RegMessages::error(this, rs(rstr::BadDword));
            return false;
        }
        *newText = QStringLiteral("0x") + QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
        *data = bytesFromHex(newText->toStdString(), 4);
        return true;
    }
    case Dword:
    case Qword: {
        std::string text = dataLine_->text().toStdString();
        if (!dwordTextAccepted(text)) {
            RegMessages::error(this, rs(rstr::BadDword));
            return false;
        }
        // Decimal text is turned back into hexadecimal first, so the log text and the byte
        // conversion always see hexadecimal. A Qword gets 8 bytes and a Dword 4.
        if (decimal_) text = decimalToHex(text);
        *newText = QStringLiteral("0x") + QString::fromStdString(text);
        *data = bytesFromHex(newText->toStdString(), choice == Qword ? 8 : 4);
        return true;
    }
    case MultiSz: {
        std::vector<std::string> lines;
        for (QString line : dataText_->toPlainText().split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            // An empty string would end the list for every reader: it is left out.
            if (!line.isEmpty()) lines.push_back(line.toStdString());
        }
        *data = multiStringBytes(lines);
        QString spaced;
        // Each line is followed by a space, so the lines "a" and "b" log as "a b ".
        for (const auto& line : lines) spaced += QString::fromStdString(line) + QLatin1Char(' ');
        *newText = spaced;
        return true;
    }
    // REG_SZ and REG_EXPAND_SZ take the line text as it stands.
    default:
        *newText = dataLine_->text();
        *data = textBytes(newText->toStdString());
        return true;
    }
}

void CDialogValeurBdr::logLine(const QString& value, const QString& content, int access, const QString& oldValue,
                               const QString& oldContent, int result) {
    // Every entry carries this dialog's computer name and key path.
    context_.log->append({context_.computerName, keyPath_, value, content, access, oldValue, oldContent, result});
}

void CDialogValeurBdr::accept() {
    if (readOnly_) return;
    const QString name = nameEdit_->text().trimmed();
    // A name made only of spaces is cleared, and the dialog stays open for a new one.
    if (name.isEmpty()) {
        nameEdit_->clear();
        return;
    }
    const int choice = typeChoice();
    Bytes data;
    QString newText;
    if (!buildData(choice, &data, &newText)) return;
    // Data that matches the text prepare() displayed keeps the original bytes. Turning them into
    // text and back could otherwise change them. This holds only while the base is hexadecimal and
    // the old data is not empty.
    if (mode_ == Mode::Modify && choiceType(choice) == oldType_) {
        // Data left as shown is written back byte for byte.
        const QString shown = choice == Binary || choice == MultiSz ? dataText_->toPlainText() : dataLine_->text();
        const QString original = QString::fromStdString(dialogDataText(oldType_, oldData_));
        QString originalShown = original;
        if (choice == Binary || choice == MultiSz) {
            if (originalShown.endsWith(QLatin1String("\r\n")) && choice == MultiSz) originalShown.chop(2);
            originalShown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        }
        if (shown == originalShown && !decimal_ && !oldData_.empty()) data = oldData_;
    }
    const QString defaultName = rs(rstr::DefaultName);
    // The DefaultName string maps back to the empty registry name, for the new name and for the
    // old one.
    const std::string regName = name == defaultName ? std::string() : name.toStdString();
    const bool renamed = mode_ == Mode::Modify && name != oldName_;
    const std::string oldRegName = oldName_ == defaultName ? std::string() : oldName_.toStdString();
    const std::uint32_t type = choiceType(choice);
    RegistrySession& session = *context_.session;
    const std::string path = keyPath_.toStdString();
    struct Written {
        int openError = 0;
        int writeError = 0;
        int deleteError = 0;
    };
    // Opening, writing and deleting happen in one worker call. The old name is deleted only after
    // the new value was written and the name changed.
    const Written w = context_.worker->run([&] {
        Written r;
        HKey key = HKeyNone;
        r.openError = session.openKey(path, reg::KeyAllAccess, &key);
        if (r.openError != 0) return r;
        r.writeError = session.registry().setValue(key, regName, type, data.data(), std::uint32_t(data.size()));
        if (r.writeError == 0 && renamed) r.deleteError = session.registry().deleteValue(key, oldRegName);
        session.closeKey(key);
        return r;
    });
    if (w.openError != 0) return;  // the key cannot be opened: nothing written, the dialog stays
    // On a write error the message is shown, a failure is logged, and the dialog stays open.
    if (w.writeError != 0) {
        RegMessages::systemError(this, w.writeError);
        logLine(name, newText, rstr::Addition, {}, {}, rstr::Failure);
        return;
    }
    if (mode_ == Mode::Add) {
        logLine(name, newText, rstr::Addition, {}, {}, rstr::Success);
    } else {
        // Changes are judged by the log texts. When neither the name nor the text changed, nothing
        // is logged. A failed delete of the old name is reported after the success entry, and the
        // dialog still closes.
        const bool dataChanged = newText != oldText_;
        if (renamed && dataChanged)
            logLine(name, newText, rstr::Modification, oldName_, oldText_, rstr::Success);
        else if (renamed)
            logLine(name, {}, rstr::Modification, oldName_, {}, rstr::Success);
        else if (dataChanged)
            logLine(name, newText, rstr::Modification, {}, oldText_, rstr::Success);
        if (w.deleteError != 0) RegMessages::systemError(this, w.deleteError);
    }
    // Keeps the name as it was written, so it can be read after the dialog closes.
    writtenName_ = name;
    QDialog::accept();
}

}  // namespace calimor::regedit
