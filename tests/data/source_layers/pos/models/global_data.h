#pragma once

#include "services/norvane_service.h"
#include "services/row.h"
