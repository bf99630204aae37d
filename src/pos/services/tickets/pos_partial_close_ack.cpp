/*
 * Builds the acknowledgement of a close by moving both texts in.
 */
#include "pos/services/tickets/pos_partial_close_ack.h"

#include <utility>

PosPartialCloseAck::PosPartialCloseAck(QString issuedTicket, QString response)
    : m_issuedTicket(std::move(issuedTicket)), m_response(std::move(response)) {}
