#pragma once

#include "widgets/nv_value_list.h"
