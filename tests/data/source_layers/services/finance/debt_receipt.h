#pragma once

#include "services/erp/erp_records.h"
