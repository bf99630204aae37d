#pragma once

#include "plugins/speech_engine_plugin.h"
