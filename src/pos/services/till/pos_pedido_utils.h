#pragma once

#include <QList>

#include "pos/models/linha_pos.h"
#include "pos/services/till/linha_ui.h"

// How the till folds the flat rows of a ticket into the lines it shows. A row that shares
// the line number of an earlier article row, or a row without line number whose unit value
// and line total are both zero, belongs to the article before it: its text becomes detail
// of that line and it adds neither quantity nor amount. Lines whose quantity is not above
// zero are left out, with the rows that belong to them. Numbers are read as the POS models
// read them (DecimalText::Convention::Pos), exactly; unreadable text counts as zero.
QList<LinhaUI> agruparLinhas(const QList<LinhaPos>& rows);

// Whether a ticket line can be part of a partial close: a quantity above zero and a unit
// value or a line total other than zero.
bool linhaContaParaParcial(const LinhaPos& line);
