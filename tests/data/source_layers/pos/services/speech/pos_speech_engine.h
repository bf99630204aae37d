#pragma once

#include "pos/functions/shared_functions.h"
