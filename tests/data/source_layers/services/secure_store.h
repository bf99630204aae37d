#pragma once

#include "services/transport/http_poster.h"
