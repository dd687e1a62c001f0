#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "resources/main_strings.h"

namespace calimor {

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
    const QString product = QString::fromStdString(mainString(str::ProductName));
    setObjectName("CAboutBox");
    setWindowTitle(tr("About %1").arg(product));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(product), this);
    name->setObjectName("productName");
    auto* version =
        new QLabel(tr("Version %1").arg(QStringLiteral(CALIMOR_VERSION)), this);
    version->setObjectName("productVersion");
    layout->addWidget(name);
    layout->addWidget(version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace calimor
