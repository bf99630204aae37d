#pragma once

#include "pos/services/tickets/ticket_store.h"
