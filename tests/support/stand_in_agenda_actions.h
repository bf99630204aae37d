#pragma once

#include <QDate>
#include <QList>
#include <memory>

#include "services/row.h"

class StandInBackOffice;

// The agenda of the stand-in: its choice lists and an appointment store that
// "Agenda.Create" and "Agenda.Update" really change.
//
//   "Agenda.Lookup"  the states M, C, A and F, the positions 1 to 3, the attendants 3, 5, 7.
//   "Agenda.Query"   the appointments whose day lies in "Data_Inicio" .. "Data_Fim", of the
//                    "Estado", "Posicao" and "Atendente" given ("%" for all), whose name,
//                    telephone or notes hold "Pesquisa" (case ignored); by start.
//   "Agenda.Read"    the whole appointment numbered by the query; no row when unknown.
//   "Agenda.Create"  a new appointment from the fields; answers {"Confirmado": "1",
//                    "Agenda": its number}.
//   "Agenda.Update"  the appointment of the query takes every field sent; an unknown number
//                    answers "Confirmado" "0".
//
// The appointments start around `today`: three that day (09:00, 14:30, 16:00), one stored
// with the time "9:00" the day after, two the week after and one each in the months
// before and after.
class StandInAgenda {
public:
    QList<Row> appointments;  // as "Agenda.Read" gives them
    bool confirms = true;     // false: the writes are carried out but answer "Confirmado" "0"
    int nextNumber = 500;
};

std::shared_ptr<StandInAgenda> installAgendaActions(StandInBackOffice& backOffice, const QDate& today);
