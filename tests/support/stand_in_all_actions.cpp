#include "stand_in_all_actions.h"

#include <QDate>
#include <memory>

#include "stand_in_agenda_actions.h"
#include "stand_in_back_office.h"
#include "stand_in_entity_store.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_catalog_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_erp_document_sections.h"
#include "stand_in_erp_entity_actions.h"
#include "stand_in_finance_actions.h"
#include "stand_in_kanban_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_document_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "stand_in_pos_layout_images.h"
#include "stand_in_report_actions.h"

void installStandInActions(StandInBackOffice& backOffice, StandInSmtpAccount smtp) {
    installErpDemoActions(backOffice);
    installErpReadActions(backOffice);
    // One customer store behind the point of sale's and the workspace's entity actions:
    // a customer created at the till shows in the workspace and the other way round. The
    // workspace's handlers, installed last, answer the actions that both send.
    const std::shared_ptr<StandInEntityStore> customers = makeErpEntityStore();
    installPosEntityActions(backOffice, customers);
    installErpCatalogActions(backOffice);
    installErpDocumentActions(backOffice);
    installErpDocumentSectionActions(backOffice);
    installErpEntityActions(backOffice, customers);
    installPosDemoActions(backOffice);
    installPosEntryActions(backOffice);
    installPosCloseActions(backOffice);
    installPosLayoutImageActions(backOffice);
    // The layout of the demo articles (it answers the layout reads in place of the above).
    installPosLayoutActions(backOffice);
    installReportActions(backOffice);
    installAgendaActions(backOffice, QDate::currentDate());
    installKanbanActions(backOffice);
    installPosDocumentActions(backOffice, smtp);
    installFinanceActions(backOffice);
}
