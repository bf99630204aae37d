#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include "services/norvane_session.h"

class NorvaneService;
class QWidget;

// What the workspace shell offers the module pages it hosts: the client and session, the
// selected module and search text, its list loads and screen updates. The shell outlives
// its pages.
class WorkspacePageHost {
public:
    virtual ~WorkspacePageHost() = default;

    virtual QPointer<NorvaneService> pageService() const = 0;
    virtual NorvaneSession pageSession() const = 0;
    // The widget the pages' widgets and connections belong to.
    virtual QWidget* pageWidget() = 0;
    virtual int selectedModule() const = 0;

    // Loads the selected module's list; reloadList() waits for it.
    virtual void startListLoad() = 0;
    virtual QCoro::Task<void> reloadList() = 0;
    // Whether a list load of the selected module runs.
    virtual bool isListLoading() const { return false; }
    // Drops the list and any answer in flight and shows no rows without a request.
    virtual void clearList() = 0;
    // Shows the module without a list load (its page loads its own data).
    virtual void settleWithoutList() = 0;

    // Brings the screen up to date with the pages' state.
    virtual void refreshPage() = 0;
    // Scrolls the content to its top (after a record opened).
    virtual void scrollPageToTop() = 0;
    virtual void showPageMessage(const QString& text) = 0;
    // Shows an error text in the list area in place of the list (its "Tentar novamente"
    // loads the list again).
    virtual void showListError(const QString& text) { showPageMessage(text); }
    virtual void openAssistant() = 0;
};
