#pragma once

#include <QString>
#include <QWizard>
#include <functional>
#include <optional>

#include "editor/action_definition.h"

namespace calimor {

class CPageAction1;
class CPageAction2;
class CPageAction3;
struct WorkspaceContext;

// The three-page definition of a personal action, run modally. It carries the working copy of
// the action: the pages read it when they start and write it when they are left. Only Finish,
// once every check of the last page passed, ends with Accepted.
class CMyResizablePropertySheet : public QWizard {
    Q_OBJECT
public:
    enum PageId { DescriptionPage, TypePage, KeyPage };
    // Picks a registry key for the last page's key field: the chosen path, or nothing on
    // Cancel.
    using KeyBrowser = std::function<std::optional<QString>(QWidget* parent)>;

    CMyResizablePropertySheet(const WorkspaceContext& context, const QString& caption,
                              const ActionDefinition& definition, QWidget* parent = nullptr);
    ~CMyResizablePropertySheet() override;

    ActionDefinition& definition() { return definition_; }
    const ActionDefinition& definition() const { return definition_; }
    const WorkspaceContext& context() const { return context_; }

    // Without one, the last page's "Search a registry key" button stays disabled.
    void setKeyBrowser(KeyBrowser browser) { keyBrowser_ = std::move(browser); }
    const KeyBrowser& keyBrowser() const { return keyBrowser_; }

    CPageAction1* descriptionPage() const { return page1_; }
    CPageAction2* typePage() const { return page2_; }
    CPageAction3* keyPage() const { return page3_; }

private:
    const WorkspaceContext& context_;
    ActionDefinition definition_;
    KeyBrowser keyBrowser_;
    CPageAction1* page1_;
    CPageAction2* page2_;
    CPageAction3* page3_;
};

}  // namespace calimor
