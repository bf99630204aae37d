#pragma once

#include "services/clock.h"
