#pragma once

#include "services/finance/debt_receipt.h"
