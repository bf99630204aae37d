#include "services/row.h"
