#pragma once

#include "stand_in_pos_document_actions.h"

class StandInBackOffice;

// Every action of the stand-in back office, as norvane-standin answers them: the workspace's
// and the point of sale's over one customer store, documents, catalogue, reports, agenda,
// kanban and finance; the document e-mails name the SMTP account `smtp`.
void installStandInActions(StandInBackOffice& backOffice, StandInSmtpAccount smtp = {});
