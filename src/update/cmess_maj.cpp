/*
 * Builds and runs the start-up question dialog: a question text, a check box to stop asking, and
 * Yes and No buttons that end the dialog with 1 and 0. ask() runs it modally and reports both the
 * answer and, through `askUpdate`, whether to keep asking.
 */
#include "update/cmess_maj.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/main_strings.h"
#include "update/update_texts.h"

namespace calimor {

namespace {
QString text(int number) { return QString::fromStdString(mainString(number)); }
}  // namespace

CMESS_MAJ::CMESS_MAJ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CMESS_MAJ"));
    setWindowTitle(text(str::QuestionCaption));
    // The table text uses \r\n line ends; the label is given \n.
    auto* question = new QLabel(text(str::UpdateQuestion).replace(QLatin1String("\r\n"), QLatin1String("\n")), this);
    question->setObjectName(QStringLiteral("text6000"));
    doNotAsk_ = new QCheckBox(text(str::DoNotAskAgain), this);
    doNotAsk_->setObjectName(QStringLiteral("check6043"));
    auto* yes = new QPushButton(text(str::YesButton), this);
    yes->setObjectName(QStringLiteral("button6021"));
    yes->setDefault(true);
    auto* no = new QPushButton(text(str::NoButton), this);
    no->setObjectName(QStringLiteral("button6022"));
    connect(yes, &QPushButton::clicked, this, [this] { done(1); });
    connect(no, &QPushButton::clicked, this, [this] { done(0); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(doNotAsk_);
    layout->addLayout(buttons);
}

bool CMESS_MAJ::doNotAskAgain() const { return doNotAsk_->isChecked(); }

int CMESS_MAJ::ask(QWidget* parent, int* askUpdate) {
    CMESS_MAJ dialog(parent);
    // Closing the window also ends exec() with 0, so anything but Yes counts as No.
    const int answer = dialog.exec() == 1 ? 1 : 0;
    *askUpdate = dialog.doNotAskAgain() ? 0 : 1;
    return answer;
}

}  // namespace calimor
