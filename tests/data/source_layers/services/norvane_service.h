#pragma once

#include "services/row.h"
