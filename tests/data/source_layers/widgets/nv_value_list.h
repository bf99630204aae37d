#pragma once

#include "screens/login_screen.h"
