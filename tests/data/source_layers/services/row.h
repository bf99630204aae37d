#pragma once

#include "services/norvane_service.h"
