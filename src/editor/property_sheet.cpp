/*
 * Builds the three-page action wizard. The constructor makes the description, type and key pages
 * and hands each a reference to this sheet, whose working definition they share. It registers them
 * under the PageId values and starts on the description page.
 */
#include "editor/property_sheet.h"

#include <QAbstractButton>

#include "editor/page_action1.h"
#include "editor/page_action2.h"
#include "editor/page_action3.h"
#include "resources/main_strings.h"

namespace calimor {

// context_ and definition_ are declared before the page pointers, so they are already set when
// each page constructor receives *this.
CMyResizablePropertySheet::CMyResizablePropertySheet(const WorkspaceContext& context,
                                                     const QString& caption,
                                                     const ActionDefinition& definition,
                                                     QWidget* parent)
    : QWizard(parent),
      context_(context),
      definition_(definition),
      page1_(new CPageAction1(*this)),
      page2_(new CPageAction2(*this)),
      page3_(new CPageAction3(*this)) {
    setObjectName("CMyResizablePropertySheet");
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoDefaultButton, true);  // Return in a field does not leave the page
    setSizeGripEnabled(true);
    setPage(DescriptionPage, page1_);
    setPage(TypePage, page2_);
    // setPage gives the wizard ownership of each page, so the defaulted destructor deletes nothing
    // itself.
    setPage(KeyPage, page3_);
    setStartId(DescriptionPage);
    button(QWizard::NextButton)->setObjectName("next");
    button(QWizard::BackButton)->setObjectName("back");
    button(QWizard::FinishButton)->setObjectName("finish");
    button(QWizard::CancelButton)->setObjectName("cancel");
    resize(560, 460);
}

CMyResizablePropertySheet::~CMyResizablePropertySheet() = default;

}  // namespace calimor
