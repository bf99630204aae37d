#pragma once

class StandInBackOffice;

// Every action of the stand-in back office, as norvane-standin answers them: the workspace's
// and the point of sale's over one customer store, documents, catalogue, reports, agenda,
// kanban and finance.
void installStandInActions(StandInBackOffice& backOffice);
